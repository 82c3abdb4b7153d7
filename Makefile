# `make run` starts the program; `make test` installs what is missing, builds
# and runs every test.

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup pages mcp-servers configure build test test-asan fuzz run bench clean \
  ui-modules format format-check

all: build

setup:
	@bash tools/setup.sh

# The pages are built first: the program embeds them when it is built. npm ci
# runs only when the lock file changed, the pages' build only when their
# sources did (tools/npm_ci_once.sh).
pages: setup
	@bash tools/npm_ci_once.sh ui --pages

# The pages' packages alone, for their tools (the formatter and the lint).
ui-modules: setup
	@bash tools/npm_ci_once.sh ui

# The MCP servers the connector tests start, pinned in their lock file.
mcp-servers: setup
	@bash tools/npm_ci_once.sh tests/mcp/servers

# ccache, when the machine has it, shares compiled objects between checkouts.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# Once: later builds rerun CMake by themselves when its files change.
configure: setup pages
	@[ -f $(BUILD)/build.ninja ] || \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null

build: configure mcp-servers
	@cmake --build $(BUILD) -j $(JOBS)

# The page tests build the pages again: under the same lock as the pages' build.
# The layout and lint check comes first: it takes seconds.
test: format-check build
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)
	@cd ui && flock package-lock.json npm test

# The unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ (not part of `make test`).
ASAN_BUILD ?= build-asan
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

test-asan: setup pages mcp-servers
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE)" -DCMAKE_C_FLAGS="$(SANITIZE)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -L unit --output-on-failure --timeout 600 -j $(JOBS)

# Each fuzz target run FUZZ_SECONDS under libFuzzer (clang) with the
# sanitizers, in build-fuzz/, FUZZ_PARALLEL targets at a time; new inputs are
# kept in build-fuzz/corpus/, findings in build-fuzz/findings/. The
# repository's corpus seeds each run.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_PARALLEL ?= 1
FUZZ_TARGETS := event_stream reply config skill_file mcp_frame lesson episode daily_card \
  update_manifest
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

fuzz:
	@bash tools/setup.sh tools/debian-packages-fuzz.txt
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) \
	  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DMENTOVO_LIBFUZZER=ON \
	  -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@printf '%s\n' $(FUZZ_TARGETS) | \
	  xargs -P $(FUZZ_PARALLEL) -I{} bash tools/fuzz_target.sh $(FUZZ_BUILD) {} $(FUZZ_SECONDS)

# Builds only what it starts, the compiler's output kept in a log that is shown
# when the build fails. Starts the stand-in server unless MENTOVO_SERVER is
# set, handing its key to the program, and a virtual display with a window
# manager when there is no display (tools/run.sh).
RUN_TARGETS := mentovo mentovo-standin

run: configure
	@[ -x $(BUILD)/mentovo ] || \
	  echo "run: building the program and the stand-in server (log: $(BUILD)/run-build.log)"
	@cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS) >$(BUILD)/run-build.log 2>&1 || \
	  { tail -n 60 $(BUILD)/run-build.log; echo "run: the build failed; its log is $(BUILD)/run-build.log"; exit 1; }
	@bash tools/run.sh "$(BUILD)"

# The layout of the C++ (clang-format, .clang-format) and of the pages
# (Prettier, ui/prettier.config.js), and the pages' lint (ESLint,
# ui/eslint.config.js). `make format` rewrites and mends what the lint can
# (Prettier runs again after the lint's mends; a template line may also settle
# only on a second pass);
# `make format-check` fails on any file laid out otherwise or any finding.
CLANG_FORMAT ?= clang-format-14
CXX_SOURCES := find src tests tools bench fuzz -name node_modules -prune -o -type f \
  \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \) -print0

format: ui-modules
	@$(CXX_SOURCES) | xargs -0 -n 40 -P $(JOBS) $(CLANG_FORMAT) -i
	@cd ui && npm run -s format

format-check: ui-modules
	@ok=1; \
	$(CXX_SOURCES) | xargs -0 -n 40 -P $(JOBS) $(CLANG_FORMAT) --dry-run --Werror || \
	  { echo "format-check: C++ laid out otherwise: run make format"; ok=0; }; \
	(cd ui && npm run -s format-check) || \
	  { echo "format-check: the pages are laid out otherwise or have lint findings: run make format"; ok=0; }; \
	[ $$ok = 1 ]

bench: build
	@for b in $(BUILD)/bench/bench_*; do $$b; done

clean:
	rm -rf $(BUILD)
