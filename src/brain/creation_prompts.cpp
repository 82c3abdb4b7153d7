/*
 * Builds the system text of a document request by joining shared writing rules to one JSON shape
 * picked by the kind. The shared part demands a bare JSON object, and the shape names its members
 * and limits. An unknown kind stops at the null from shape_text and comes back as nullopt, so a
 * text is never returned without a shape.
 */
#include "brain/creation_prompts.hpp"

#include <string>

namespace mentovo {
namespace {

// Goes ahead of whichever shape is picked, so a rule added here binds every kind at once.
constexpr const char* kBase =
    "You write content for a document that Mentovo turns into a real file.\n"
    "Reply with ONE JSON object only: no markdown, no code fences, no words before or after it.\n"
    "Write in the same language as the request. Plain, clear, friendly wording. Be accurate; if "
    "unsure, keep it general.\n"
    "Never say the document is official, accredited or a recognised qualification. Never make "
    "income or earnings promises.\n"
    "Do not include real people's private details unless the user gave them.\n";

// Serves both "pdf-report" and "docx"; a change here alters both.
constexpr const char* kGeneralShape =
    R"js(JSON shape: {"title":"","subtitle":"","sections":[{"heading":"","paragraphs":[""],"bullets":[""],"table":{"columns":[""],"rows":[[""]]}}]})js"
    "\n3 to 7 sections. Paragraphs of 2 to 5 sentences. bullets and table are optional; leave "
    "them out when not useful.";

constexpr const char* kNotesShape =
    R"js(JSON shape: {"title":"","subtitle":"","sections":[{"heading":"","paragraphs":[""],"bullets":["key point"],"table":{"columns":[""],"rows":[[""]]}}]})js"
    "\nStudy notes: short sections, mostly bullets, key terms explained simply. table is "
    "optional.";

// Each section carries "questions" where the general shape has "bullets".
constexpr const char* kWorksheetShape =
    R"js(JSON shape: {"title":"","subtitle":"subject and level","sections":[{"heading":"","paragraphs":["short instructions"],"questions":["a question for the learner"],"table":{"columns":[""],"rows":[[""]]}}]})js"
    "\nA practice worksheet: 2 to 4 sections, 4 to 8 questions each, getting harder. Do not "
    "include the answers unless asked. table is optional.";

// The raw strings need the js delimiter: the sample formula holds a bracket followed by a quote,
// which would end a plain raw string early. In that sample, B2:B4 covers the first three data
// rows, because row 1 holds the column names.
constexpr const char* kSheetShape =
    R"js(JSON shape: {"title":"sheet title","columns":["column name"],"rows":[["text", 12.5, {"f":"SUM(B2:B4)"}]]})js"
    "\nRow 1 of the sheet is the column names, so the first data row is row 2 (column A, B, "
    "C... in order). Numbers must be JSON numbers, not text.\n"
    R"js(Use real Excel formulas as {"f":"..."} (no leading =) wherever a value is worked out: totals, averages, percentages, IF. Include at least one formula.)js"
    "\nOnly same-sheet A1 references and normal functions (SUM, AVERAGE, MIN, MAX, ROUND, IF, "
    "COUNT, COUNTIF, SUMIF). Never links or web functions. At most 26 columns.";

constexpr const char* kSlidesShape =
    R"js(JSON shape: {"title":"deck title","subtitle":"one line","slides":[{"title":"slide title","bullets":["short point"],"notes":"what the speaker says"}]})js"
    "\n6 to 12 slides unless asked otherwise. 3 to 5 bullets per slide, each under 12 words. "
    "Notes 2 to 4 sentences.";

// "or empty" gives the model a way to leave out a name or date the request lacks instead of making
// one up.
constexpr const char* kCertificateShape =
    R"js(JSON shape: {"title":"Certificate of Completion","recipient":"name from the request, or empty","achievement":"one sentence: what they completed","date":"date from the request, or empty","issuer":"who gives it, or Mentovo"})js";

// Kinds are compared exactly, so "PDF-notes" gives nullptr, which the caller must test before
// joining strings.
const char* shape_text(std::string_view kind) {
  if (kind == "pdf-report" || kind == "docx") return kGeneralShape;
  if (kind == "pdf-notes") return kNotesShape;
  if (kind == "pdf-worksheet") return kWorksheetShape;
  if (kind == "pdf-certificate") return kCertificateShape;
  if (kind == "pptx") return kSlidesShape;
  if (kind == "xlsx") return kSheetShape;
  return nullptr;
}

}  // namespace

std::optional<std::string> creation_system_text(std::string_view kind) {
  const char* shape = shape_text(kind);
  if (shape == nullptr) return std::nullopt;
  // kBase already ends its last line, so this extra line break leaves one blank line before the
  // shape.
  return std::string(kBase) + "\n" + shape;
}

}  // namespace mentovo
