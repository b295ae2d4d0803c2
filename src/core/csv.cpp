#include "core/csv.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/exclusive_write.h"
#include "core/files.h"
#include "core/limits.h"
#include "core/utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace ostrevane::core {
namespace fs = std::filesystem;

namespace {

constexpr const char* CSV_TOO_LARGE = "The resulting CSV exceeds 100 MiB; no output was created.";

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::string_view LINE_END = "\r\n";
// A cell is quoted on writing exactly when it holds one of these: comma, double quote, CR, LF.
constexpr bool needs_quotes(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }
// What a spreadsheet would take as the start of a formula, or hide before one: the seven
// characters of the title escape.
constexpr std::string_view FORMULA = "=+-@\t\r\n";
// White space skipped before looking for a formula sign.
constexpr std::string_view FORMULA_LEAD = " \t\r\n";
// Depth and page cells are at most this many digits, so no conversion can overflow.
constexpr std::size_t INTEGER_DIGITS = 8;

// A failure of decoding or of the CSV syntax; load_csv turns it into its one sentence.
struct CsvFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- writing ---------------------------------------------------------------------------------

void append_title_cell(Bytes& out, const std::string& title) {
    // The leading apostrophe keeps a spreadsheet from evaluating the title.
    bool quote = std::any_of(title.begin(), title.end(), needs_quotes);
    if (!quote) {
        out.append('\'');
        out.append(title);
        return;
    }
    out.append("\"'");
    std::string_view rest = title;
    for (std::size_t q; (q = rest.find('"')) != std::string_view::npos; rest.remove_prefix(q + 1)) {
        out.append(rest.substr(0, q + 1));
        out.append('"');
    }
    out.append(rest);
    out.append('"');
}

void append_number(Bytes& out, int n) {
    char digits[16];
    auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), n);
    (void)error;  // an int always fits
    out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// ---- reading ---------------------------------------------------------------------------------

// One record as read. Only the first cells are kept (a bookmark record has six; a seventh shows
// that there are too many), so a record of a million commas costs no memory; the count covers
// all of them.
struct Record {
    static constexpr std::size_t KEPT = 7;
    std::array<std::string, KEPT> cells;
    std::size_t count = 0;
};

// The strict reader over decoded text. Records are counted by content: a line end inside a
// quoted cell belongs to the cell.
class Reader {
public:
    explicit Reader(std::string_view text) : t_(text) {}

    // Reads the next record into `record` (its cells only when `keep`); false at the end.
    bool next(Record& record, bool keep) {
        if (pos_ >= t_.size()) return false;
        record.count = 0;
        // A blank line is a record with no cells.
        if (line_end_at(pos_)) {
            skip_line_end();
            return true;
        }
        for (;;) {
            cell(record, keep);
            if (pos_ >= t_.size()) return true;
            if (t_[pos_] == ',') {
                ++pos_;
                continue;
            }
            skip_line_end();
            return true;
        }
    }

private:
    static bool ends_bare_cell(char c) { return c == ',' || c == '\r' || c == '\n'; }

    bool line_end_at(std::size_t i) const { return t_[i] == '\r' || t_[i] == '\n'; }

    void skip_line_end() {
        if (t_[pos_] == '\r' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
    }

    void cell(Record& record, bool keep) {
        std::string* out = keep && record.count < Record::KEPT ? &record.cells[record.count] : nullptr;
        if (out != nullptr) out->clear();
        if (pos_ < t_.size() && t_[pos_] == '"') {
            std::size_t start = ++pos_;
            std::size_t doubled = 0;
            for (;;) {
                std::size_t q = t_.find('"', pos_);
                if (q == std::string_view::npos) throw CsvFault("quoted cell left open at the end of the text");
                // A doubled quote stands for one: keep the first, skip the second.
                bool pair = q + 1 < t_.size() && t_[q + 1] == '"';
                if (out != nullptr) out->append(t_.substr(pos_, q + (pair ? 1 : 0) - pos_));
                pos_ = q + (pair ? 2 : 1);
                if (!pair) break;
                ++doubled;
            }
            check_length(t_.substr(start, pos_ - 1 - start), doubled);
            if (pos_ < t_.size() && t_[pos_] != ',' && !line_end_at(pos_)) {
                throw CsvFault("text after a closing quote");
            }
        } else {
            // A bare cell: spaces and double quotes are content; it ends at a comma or line end.
            std::size_t e = pos_;
            while (e < t_.size() && !ends_bare_cell(t_[e])) ++e;
            check_length(t_.substr(pos_, e - pos_), 0);
            if (out != nullptr) out->append(t_.substr(pos_, e - pos_));
            pos_ = e;
        }
        ++record.count;
    }

    // The content of a cell is its raw text less one quote of each doubled pair. A character
    // takes at least one byte, so characters are only counted when the bytes pass the limit.
    static void check_length(std::string_view raw, std::size_t doubled) {
        if (raw.size() - doubled > CSV_MAX_CELL && code_point_count(raw) - doubled > CSV_MAX_CELL) {
            throw CsvFault("cell longer than the limit");
        }
    }

    std::string_view t_;
    std::size_t pos_ = 0;
};

// A depth or page cell: 1 to 8 ASCII digits and nothing else, so that no value can overflow.
std::optional<int> integer_cell(const std::string& cell) {
    if (cell.empty() || cell.size() > INTEGER_DIGITS) return std::nullopt;
    int value = 0;
    for (char c : cell) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<bool> truth_cell(const std::string& cell) {
    if (cell.size() > 5) return std::nullopt;
    std::string lower = cell;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "true") return true;
    if (lower == "false") return false;
    return std::nullopt;
}

// Undoes the title escape: one leading apostrophe goes; without it, a cell that a spreadsheet
// would evaluate, or that hides a formula sign behind white space, is refused rather than guessed at.
std::optional<std::string> title_cell(const std::string& cell) {
    if (!cell.empty() && cell[0] == '\'') return cell.substr(1);
    auto formula = [](char c) { return FORMULA.find(c) != std::string_view::npos; };
    if (!cell.empty() && formula(cell[0])) return std::nullopt;
    std::size_t first = cell.find_first_not_of(FORMULA_LEAD);
    if (first != std::string::npos && formula(cell[first])) return std::nullopt;
    return cell;
}

bool header_ok(const Record& header) {
    if (header.count != CSV_FIELDS.size()) return false;
    for (std::size_t i = 0; i < CSV_FIELDS.size(); ++i) {
        if (header.cells[i] != CSV_FIELDS[i]) return false;
    }
    return true;
}

// Converts one bookmark record and appends its row; otherwise gives what is wrong with it, to
// follow "CSV record N: ".
const char* bookmark_row(const Record& record, Rows& rows) {
    if (record.count != CSV_FIELDS.size()) return "expected exactly six cells.";
    const auto& c = record.cells;
    auto depth = integer_cell(c[0]);
    if (!depth) return "depth must be a positive whole number.";
    auto page = integer_cell(c[2]);
    if (!page) return "page must be a positive whole number.";
    auto bold = truth_cell(c[4]);
    if (!bold) return "bold must be true or false.";
    auto italic = truth_cell(c[5]);
    if (!italic) return "italic must be true or false.";
    auto title = title_cell(c[1]);
    if (!title) return "formula-like titles need one leading apostrophe.";
    rows.push_back(BookmarkRow{*depth, std::move(*title), *page, c[3], *bold, *italic});
    return nullptr;
}

// Decoding, parsing and converting, in one pass over the text. A syntax fault anywhere makes
// the whole file invalid, so after the first fault of the header or of a record the rest is
// still read for its syntax before that fault is reported; and every record is judged before
// the row gate runs, so a malformed record anywhere is named before a row fault in an earlier one.
Rows rows_of_text(std::string_view data) {
    if (!is_strict_utf8(data)) throw CsvFault("not UTF-8");
    std::string_view text = data;
    if (text.starts_with(BOM)) text.remove_prefix(BOM.size());
    if (text.find('\0') != std::string_view::npos) throw PatchError(CSV_NUL);

    Reader reader(text);
    Record record;
    Rows rows;
    std::optional<std::string> fault;
    std::size_t n = 0;
    while (reader.next(record, !fault)) {
        ++n;
        if (fault) continue;  // only the syntax matters now
        if (n == 1) {
            if (!header_ok(record)) fault = CSV_COLUMNS;
        } else if (rows.size() == static_cast<std::size_t>(MAX_BOOKMARKS)) {
            fault = CSV_TOO_MANY;
        } else if (const char* what = bookmark_row(record, rows)) {
            fault = "CSV record " + std::to_string(n) + ": " + what;
        }
    }
    if (n == 0) fault = CSV_COLUMNS;  // nothing but a byte-order mark
    if (fault) throw PatchError(*fault);
    return _validate_rows(std::move(rows));
}

// Writes already validated rows to an already resolved path. Rows that pass the gate can still
// spell more than any file may hold (long titles of characters that take three or four bytes):
// that is known before anything is written, and said as what it is, not as a file too large to
// read back.
void write_rows(const Rows& rows, const fs::path& output) {
    const Bytes data = csv_bytes(rows);
    if (data.size() > static_cast<std::size_t>(MAX_BYTES)) throw PatchError(CSV_TOO_LARGE);
    _exclusive_write(output, data);
}

}  // namespace

Rows rows_from_csv(std::string_view data) {
    try {
        return rows_of_text(data);
    } catch (const CsvFault&) {
        throw PatchError(INVALID_CSV, std::current_exception());
    }
}

Bytes csv_bytes(const Rows& rows) {
    Bytes out;
    std::size_t estimate = 64;
    for (const auto& row : rows) estimate += row.title.size() + 40;
    out.reserve(estimate);
    out.append(BOM);
    for (std::size_t i = 0; i < CSV_FIELDS.size(); ++i) {
        if (i > 0) out.append(',');
        out.append(CSV_FIELDS[i]);
    }
    out.append(LINE_END);
    for (const auto& row : rows) {
        append_number(out, row.depth);
        out.append(',');
        append_title_cell(out, row.title);
        out.append(',');
        append_number(out, row.page);
        out.append(',');
        out.append(row.color);
        out.append(row.bold ? ",true" : ",false");
        out.append(row.italic ? ",true" : ",false");
        out.append(LINE_END);
    }
    return out;
}

void export_csv(const Rows& rows, const fs::path& path) {
    Rows valid = _validate_rows(rows);
    write_rows(valid, _path(path));
}

StageResult export_csv_stage(const Rows& rows, const fs::path& path) {
    return _export_csv_stage(rows, path, CsvStageHooks{});
}

StageResult _export_csv_stage(const Rows& rows, const fs::path& path, const CsvStageHooks& hooks) {
    Rows snapshot = _validate_rows(rows);
    fs::path output = _path(path);
    write_rows(snapshot, output);
    if (hooks.after_write) hooks.after_write(output);
    // The stage is only worth publishing if it reads back as the very rows it was made from.
    Bytes data = _bytes(output);
    if (rows_from_csv(data) != snapshot) throw PatchError(CSV_ROUND_TRIP);
    return StageResult{output, sha256_hex(data), data.size(), static_cast<int>(snapshot.size()),
                       StagedKind::csv, std::nullopt};
}

Rows load_csv(const fs::path& path) { return rows_from_csv(_bytes(_path(path))); }

}  // namespace ostrevane::core
