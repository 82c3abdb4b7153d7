import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import { fileURLToPath } from 'node:url'
import { readFileSync } from 'node:fs'
import type { Plugin } from 'vite'

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url))

// The hand tracker's vision runtime ships inside the program, beside the
// pages, and is never fetched from elsewhere.
const VISION_RUNTIME = ['vision_wasm_internal.js', 'vision_wasm_internal.wasm']
function visionRuntime(): Plugin {
  return {
    name: 'mentovo-vision-runtime',
    apply: 'build',
    generateBundle() {
      for (const file of VISION_RUNTIME) {
        this.emitFile({
          type: 'asset',
          fileName: `hands/${file}`,
          source: readFileSync(here(`node_modules/@mediapipe/tasks-vision/wasm/${file}`)),
        })
      }
    },
  }
}

// Pages load from the program's own scheme, so every asset path stays relative.
export default defineConfig({
  base: './',
  plugins: [vue(), visionRuntime()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        panel: here('panel.html'),
        overlay: here('overlay.html'),
        board: here('board.html'),
        handmouse: here('handmouse.html'),
        studio: here('studio.html'),
      },
    },
  },
  test: {
    include: ['test/unit/**/*.test.ts'],
    environment: 'node',
  },
})
