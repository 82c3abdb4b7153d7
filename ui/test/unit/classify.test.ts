import { describe, expect, it } from 'vitest'
import { classifyQuestion, qualifiesForDoOffer } from '../../panel/lib/classify'

describe('classifyQuestion', () => {
  const cases: [string, string][] = [
    ['x', 'teach'],
    ['make slides about volcanoes', 'pptx'],
    ['Buatkan slide tentang gunung berapi', 'pptx'],
    ['create a certificate pdf for Ali', 'pdf-certificate'],
    ['prepare a worksheet on fractions', 'pdf-worksheet'],
    ['give me an excel sheet of expenses', 'xlsx'],
    ['write a word document for my boss', 'docx'],
    ['write a letter to my landlord', 'docx'],
    ['make a poster for the fair', 'image'],
    ['generate study notes as a pdf', 'pdf-notes'],
    ['make a pdf of notes on cells', 'pdf-notes'],
    ['write a report on sales', 'pdf-report'],
    ['send this as a pdf', 'pdf-report'],
    ['make it better', 'teach'],
    ['please open chrome', 'do'],
    ['Could you, open spotify', 'do'],
    ['tolong buka whatsapp', 'do'],
    ['open source licence question', 'teach'],
    ['open-minded people', 'teach'],
    ['search for cats on youtube', 'do'],
    ['research cats for me in chrome', 'do'],
    ['c++ pointer question', 'code'],
    ['what is c# used for', 'code'],
    ['price of gold 2025', 'research'],
    ['gold in 2019', 'teach'],
    ['gold in 2030', 'teach'],
    ['berita terkini', 'research'],
    ['show me how a jet engine works', 'draw'],
    ['explain photosynthesis in 3D', 'draw'],
    ['cats vs dogs', 'think'],
    ['canvas is nice', 'teach'],
    ['should I quit my job', 'think'],
    ['tell me about rome', 'teach'],
  ]
  it.each(cases)('%s → %s', (text, mode) => {
    expect(classifyQuestion(text)).toBe(mode)
  })
})

// A question about how to do something is answered; a request makes a file,
// even when its subject is a how-to.
describe('how-to questions and requests', () => {
  const cases: [string, string][] = [
    ['How do I make a chart in Excel?', 'teach'],
    ['how can I create a slide in PowerPoint', 'teach'],
    ['how do i make a pdf smaller', 'teach'],
    ['How to write a cover letter', 'teach'],
    ['How should I design a poster for my bakery?', 'think'],
    ['Can you tell me how to make a spreadsheet?', 'teach'],
    ['Show me how to create a presentation', 'teach'],
    ['Is there a way to make a video from photos?', 'teach'],
    ["What's the best way to write a report?", 'teach'],
    ['How many slides should I make for a 10 minute talk?', 'think'],
    ['How does Word make a table of contents?', 'teach'],
    ['Macam mana nak buat slide dalam PowerPoint?', 'teach'],
    ['Bagaimana cara buat hamparan Excel', 'teach'],
    ['camne nak buat sijil', 'teach'],
    ['cara buat graf dalam excel', 'teach'],
    ['how do I make a pivot table in excel with python', 'code'],
    ['Make a chart in Excel of my spending', 'xlsx'],
    ['make slides on how to save money', 'pptx'],
    ['Create a worksheet on how plants grow', 'pdf-worksheet'],
    ['Write a report about how solar panels work', 'pdf-report'],
    ['Please make a how-to guide as a pdf', 'pdf-report'],
    ['Can you make me a presentation on how volcanoes erupt?', 'pptx'],
    ['I need a poster showing how to wash hands', 'image'],
    ['Buatkan slide tentang cara menabung', 'pptx'],
    ['Tolong buat laporan bagaimana hujan terbentuk', 'pdf-report'],
    ['send how-to notes as a pdf', 'pdf-report'],
  ]
  it.each(cases)('%s → %s', (text, mode) => {
    expect(classifyQuestion(text)).toBe(mode)
  })
})

describe('do-it offer qualifier', () => {
  const cases: [string, string, boolean, boolean][] = [
    ['how do I change my wallpaper', 'teach', false, true],
    ['how do I change my wallpaper', 'teach', true, false],
    ['how do I change my wallpaper', 'research', false, false],
    ['what is a wallpaper and how to change it', 'teach', false, false],
    ['Explain how to install python', 'teach', false, false],
    ['macam mana nak tukar password', 'think', false, true],
    ['tell me a story', 'teach', false, false],
    ['how to ' + 'x'.repeat(300), 'teach', false, false],
  ]
  it.each(cases)('%s (%s, files %s) → %s', (text, mode, hadFiles, ok) => {
    expect(qualifiesForDoOffer({ text, mode: mode as never, hadFiles })).toBe(ok)
  })
})
