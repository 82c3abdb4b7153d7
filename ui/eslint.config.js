// The pages' lint: the recommended rules of ESLint, typescript-eslint and the
// Vue plugin. Layout is Prettier's (`make format`), so no rule here judges it.
import js from '@eslint/js'
import { defineConfig } from 'eslint/config'
import prettier from 'eslint-config-prettier'
import vue from 'eslint-plugin-vue'
import globals from 'globals'
import tseslint from 'typescript-eslint'

export default defineConfig(
  { ignores: ['dist/', 'node_modules/', 'test-results/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  vue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  { languageOptions: { globals: { ...globals.browser } } },
  {
    rules: {
      // A page's root and a view are named by one word (Panel, Studio, Notes).
      'vue/multi-word-component-names': 'off',
      // A name that begins with _ is left unused on purpose.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
    },
  },
  {
    files: ['test/**/*.{mjs,mts,ts}', 'vite.config.ts'],
    languageOptions: { globals: { ...globals.node } },
  },
  prettier,
)
