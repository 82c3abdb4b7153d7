// The pages' layout (`make format` rewrites, `make format-check` checks).
// Templates keep every bit of their whitespace ("strict"), so no text on a
// page changes. Styles are written one rule a line, which Prettier would undo:
// the .css files are left out (.prettierignore) and so are the style blocks of
// .vue files, with the other languages embedded in a file.
export default {
  semi: false,
  singleQuote: true,
  printWidth: 140,
  htmlWhitespaceSensitivity: 'strict',
  embeddedLanguageFormatting: 'off',
}
