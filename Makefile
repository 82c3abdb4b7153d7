# `make run` starts the program; `make test` installs what is missing, builds
# and runs every test.

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup pages configure build test run bench clean

all: build

setup:
	@bash tools/setup.sh

# The pages are built first: the program embeds them when it is built.
pages: setup
	@cd ui && npm ci --no-audit --no-fund --loglevel=error && npm run -s build >/dev/null

# ccache, when the machine has it, shares compiled objects between checkouts.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

configure: setup pages
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)
	@cd ui && npm test

# Starts the stand-in server unless MENTOVO_SERVER is set, and a virtual
# display with a window manager when there is no display.
run: build
	@set -e; build="$(BUILD)"; tmp=$$(mktemp -d); pids=""; \
	trap 'kill $$pids 2>/dev/null; rm -rf "$$tmp"' EXIT INT TERM; \
	if [ -z "$${DISPLAY:-}" ]; then \
	  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$$tmp/display" 2>/dev/null & pids="$$pids $$!"; \
	  for i in $$(seq 100); do [ -s "$$tmp/display" ] && break; sleep 0.1; done; \
	  export DISPLAY=":$$(head -1 "$$tmp/display")"; \
	  openbox --sm-disable >/dev/null 2>&1 & pids="$$pids $$!"; \
	  xcompmgr >/dev/null 2>&1 & pids="$$pids $$!"; \
	  echo "run: virtual display $$DISPLAY"; \
	fi; \
	if [ -z "$${MENTOVO_SERVER:-}" ]; then \
	  "$$build/mentovo-standin" --port 0 --state-dir "$$build/standin-state" >"$$tmp/standin.out" & pids="$$pids $$!"; \
	  for i in $$(seq 100); do grep -q '^listening ' "$$tmp/standin.out" 2>/dev/null && break; sleep 0.1; done; \
	  line=$$(head -1 "$$tmp/standin.out"); \
	  url=$$(echo "$$line" | sed -n 's/^listening \([^ ]*\) ca=.*/\1/p'); ca="$${line##*ca=}"; \
	  [ -n "$$url" ] || { echo "run: the stand-in server did not start"; exit 1; }; \
	  export MENTOVO_SERVER="$$url" SSL_CERT_FILE="$$ca"; \
	  echo "run: stand-in server $$url"; \
	fi; \
	"$$build/mentovo"

bench: build
	@for b in $(BUILD)/bench/bench_*; do $$b; done

clean:
	rm -rf $(BUILD)
