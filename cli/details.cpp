#include "cli/details.h"

#include <algorithm>

#include "cli/code_page.h"

namespace cli {

namespace {

// The field's text as the terminal shows it: its trailing blanks dropped,
// header bytes read through the code page, controls made harmless.
std::string Shown(std::string_view field) {
  const size_t last = field.find_last_not_of(' ');
  return DisplayText(last == std::string_view::npos ? std::string_view() : field.substr(0, last + 1));
}

// `text` (UTF-8) cut or blank-filled to `width` characters; a cut text ends
// with an ellipsis.
std::string Fitted(const std::string& text, size_t width) {
  const size_t length = DisplayLength(text);
  if (length <= width) return text + std::string(width - length, ' ');
  if (width == 0) return {};
  std::string cut;
  size_t characters = 0;
  for (size_t i = 0; i < text.size() && characters < width - 1; ++characters) {
    size_t end = i + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    cut.append(text, i, end - i);
    i = end;
  }
  return cut + "…";
}

std::string RightAligned(int64_t value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// The separator between the columns and the widths a line spends on it.
constexpr std::string_view kGap = "  ";
constexpr size_t kIndent = 2;

}  // namespace

DetailLines::DetailLines(std::ostream& out, std::string_view table, const dbf::PrefixChange& change,
                         std::optional<size_t> columns)
    : out_(out), table_(table), change_(change), columns_(columns) {}

void DetailLines::Start(int64_t recordCount) {
  numberColumn_ = std::max<size_t>(std::to_string(std::max<int64_t>(recordCount, 1)).size(), 2);
}

void DetailLines::Head(size_t fieldWidth) {
  headed_ = true;
  // Both texts side by side, each as wide as the field when there is room.
  const size_t spent = kIndent + numberColumn_ + 2 * kGap.size();
  const size_t room = *columns_ > spent + 2 ? (*columns_ - spent) / 2 : 1;
  textColumn_ = std::max<size_t>(std::min<size_t>(fieldWidth, room), 1);
  out_ << table_ << " : « " << DisplayText(change_.before) << " » devient « " << DisplayText(change_.after) << " »\n"
       << std::string(kIndent, ' ') << Fitted("n°", numberColumn_) << kGap << Fitted("avant", textColumn_) << kGap
       << "après\n";
}

std::string DetailLines::Reason(std::string_view before) const {
  const size_t needed = change_.after.size() - change_.before.size();
  const size_t blanks = dbf::TrailingBlanks(before);
  return "ne tient pas : il faudrait " + std::to_string(needed) + (needed > 1 ? " blancs" : " blanc") +
         " en fin de champ, il y en a " + std::to_string(blanks);
}

void DetailLines::Record(int64_t record, std::string_view before, std::string_view after, dbf::PrefixFit fit) {
  const bool fits = fit == dbf::PrefixFit::Rewritten;
  if (columns_ && !headed_) Head(before.size());
  if (!columns_) {
    out_ << table_ << " n° " << record << " : « " << Shown(before) << " » "
         << (fits ? "→ « " + Shown(after) + " »" : Reason(before)) << "\n";
    return;
  }
  std::string line = std::string(kIndent, ' ') + RightAligned(record, numberColumn_) + std::string(kGap) +
                     Fitted(Shown(before), textColumn_) + std::string(kGap);
  const size_t used = DisplayLength(line);
  const size_t left = *columns_ > used ? *columns_ - used : 0;
  line += Fitted(fits ? Shown(after) : Reason(before), std::max<size_t>(left, 1));
  // The blanks a fitted text ends with are no use at the end of a line.
  line.erase(line.find_last_not_of(' ') + 1);
  out_ << line << "\n";
}

}  // namespace cli
