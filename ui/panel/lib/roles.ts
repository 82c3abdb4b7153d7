import type { FileKind } from './classify'

export type RoleKey = 'student' | 'teacher' | 'worker' | 'owner' | 'other'

export type RoleAction =
  | { title: string; line: string; ask: string }
  | { title: string; line: string; fill: string }
  | { title: string; line: string; create: FileKind | 'image' | 'docx'; prompt: string }
  | { title: string; line: string; open: 'notes' | 'studio' }

const DO_IT: RoleAction = { title: 'Do it for me', line: 'Mentovo works in your apps', fill: 'Do it for me: ' }

export const ROLES: { key: RoleKey; label: string; actions: RoleAction[] }[] = [
  {
    key: 'student',
    label: 'Student',
    actions: [
      {
        title: 'Explain my screen',
        line: 'Homework, slides, any page',
        ask: "Explain what's on my screen, step by step, like a good tutor.",
      },
      { title: 'Make my study plan', line: 'Exams, subjects, time', fill: 'Make me a study plan. My exams/subjects are: ' },
      { title: 'Quiz me', line: 'Flashcards on any topic', fill: 'Quiz me with 10 flashcards on: ' },
      { title: 'See it in 3D', line: 'Heart, engine, cell…', fill: 'Show me in 3D and explain: ' },
    ],
  },
  {
    key: 'teacher',
    label: 'Lecturer / Teacher',
    actions: [
      { title: 'Turn my lesson into 3D', line: 'Open the 3D whiteboard', open: 'studio' },
      {
        title: 'Quiz + answer key',
        line: 'With a marking rubric',
        fill: 'Make a 10-question quiz with an answer key and a marking rubric on: ',
      },
      { title: 'Worksheet', line: 'Ready-to-print PDF', create: 'pdf-worksheet', prompt: '' },
      { title: 'Record my class', line: 'Notes + summary', open: 'notes' },
    ],
  },
  {
    key: 'worker',
    label: 'Worker',
    actions: [
      {
        title: 'Help with my screen',
        line: 'Excel, Word, any app',
        ask: "Look at my screen and tell me how to do what I'm trying to do, step by step.",
      },
      { title: 'Excel help', line: 'Formulas, tables, charts', fill: 'In Excel, help me: ' },
      { title: 'Write it for me', line: 'Email, report, minutes', fill: 'Write a clear, professional ' },
      DO_IT,
    ],
  },
  {
    key: 'owner',
    label: 'Business owner',
    actions: [
      {
        title: 'Marketing post',
        line: 'Picture + caption',
        create: 'image',
        prompt: 'A bright, eye-catching social media picture for my business: ',
      },
      {
        title: 'Quotation / invoice',
        line: 'Word file, ready to send',
        create: 'docx',
        prompt: 'A quotation from my business to a customer. Details: ',
      },
      {
        title: 'My business plan today',
        line: 'Top 3 priorities',
        ask: 'Help me plan my business day: ask me 3 quick questions, then give me my top 3 priorities.',
      },
      DO_IT,
    ],
  },
  {
    key: 'other',
    label: 'Something else',
    actions: [
      { title: "What's on my screen?", line: 'And how to use it', ask: "What's on my screen, and how do I use it?" },
      { title: 'Teach me something', line: 'Any skill, from zero', fill: 'Teach me from zero: ' },
      { title: 'See it in 3D', line: 'Any object or idea', fill: 'Show me in 3D and explain: ' },
      DO_IT,
    ],
  },
]

export const SUGGESTIONS = [
  "What's on my screen, and how do I use it?",
  'Summarise this for me',
  'Break down a car engine in 3D',
  'Teach me Excel from zero',
]
