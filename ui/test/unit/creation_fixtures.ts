// Model replies as they come back, one per kind, shaped to reach the
// builders' awkward corners: curly quotes and emoji, a word wider than the
// page, a seven-column table, questions across sections, many pages, and
// characters that XML forbids in the office kinds.
const para =
  'Solar panels turn sunlight into electricity. Malaysia gets strong sun all year, so rooftops can produce a good share of a home’s power. Costs have fallen over the last ten years.'

export const replies: Record<string, unknown> = {
  'pdf-report': {
    title: 'Renewable energy — “a short report” 🌞',
    subtitle: 'Form 4 geography project',
    sections: [
      {
        heading: 'Why it matters',
        paragraphs: [para, 'Supercalifragilisticexpialidocious'.repeat(4)],
        bullets: ['Cleaner air', 'Lower bills → more savings'],
      },
      {
        heading: 'Costs by source',
        table: {
          columns: ['Source', 'Cost', 'CO₂', 'Jobs', 'Land', 'Water', 'Notes'],
          rows: [['Solar', 'Low', 'None', 'Many', 'Roofs', 'Little', 'Best in sun']],
        },
      },
      { heading: 'Small table', table: { columns: ['A', 'B', 'C', 'D', 'E', 'F'], rows: [['1', '2', '3', '4', '5', '6']] } },
      ...Array.from({ length: 12 }, (_, i) => ({ heading: `Part ${i + 1}`, paragraphs: [para, para] })),
    ],
  },
  'pdf-worksheet': {
    title: 'Fractions practice',
    subtitle: 'Form 1 maths',
    sections: [
      { heading: 'Warm up', paragraphs: ['Write your answers on the lines.'], questions: ['What is 1/2 + 1/4?', 'What is 3/4 − 1/4?'] },
      { heading: 'Harder', questions: ['Simplify 6/8.', 'What is 2/3 of 12?'] },
    ],
  },
  'pdf-notes': {
    title: 'The water cycle',
    sections: [
      {
        heading: 'Key terms',
        bullets: ['Evaporation: water turns to vapour', 'Condensation: vapour forms clouds', 'Precipitation: rain, snow, hail'],
      },
    ],
  },
  'pdf-certificate': {
    title: 'Certificate of Completion',
    name: 'Aisyah binti Ahmad',
    reason: 'Finished the Python basics course with all exercises done',
    date: '2026-03-04',
  },
  docx: {
    title: 'Letter to parents',
    subtitle: 'School trip\uFFFE to the Science\u0001 Centre\uFFFF',
    sections: [
      {
        heading: 'Dear parents',
        paragraphs: ['Our Year 4 class visits the Science Centre on Friday.'],
        bullets: ['Bring a packed lunch', 'Wear the school T-shirt'],
      },
      {
        heading: 'Questions',
        questions: ['Will your child join the trip?'],
        table: {
          columns: ['Time', 'What'],
          rows: [
            ['8:00', 'Leave school'],
            ['14:00', 'Back at school'],
          ],
        },
      },
    ],
  },
  xlsx: {
    title: 'Q1: Sales/Costs?',
    columns: ['Month', 'Sales', 'Costs', 'Profit'],
    rows: [
      ['Jan\uD800uary\uFFFF', 1200, 800, { f: 'B2-C2' }],
      ['February', 1500, 900, '=B3-C3'],
      ['March', 1300.5, 700, { f: 'B4-C4' }],
      ['Total', { f: 'SUM(B2:B4)' }, { f: 'SUM(C2:C4)' }, { f: 'SUM(D2:D4)' }],
    ],
  },
  pptx: {
    title: 'Saving money for teenagers',
    subtitle: 'Small habits, big results',
    slides: [
      {
        title: 'Why save?',
        bullets: ['Freedom later', 'Less stress', 'Reach goals', 'Emergencies', 'Learn discipline'],
        notes: 'Ask the class what they would save for.',
      },
      {
        title: 'Six easy\uDFFF habits',
        bullets: ['Track\u000B spending\uFFFE', 'Wait a day', 'Cook at home', 'Sell old things', 'Use a jar', 'Set a goal'],
      },
    ],
  },
}
