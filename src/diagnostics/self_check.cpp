/*
 * Exercises the program end to end in a new folder and leaves a JSON report there. run creates the
 * folder, starts a report that says FAIL and hands it to Run::checks, which throws at the first
 * failed check; once the folder exists, the report is written after success and failure alike.
 * Requests go through call, which gives each one a worker of its own and turns outcomes other than
 * a result into exceptions, so that rejected can tell an expected refusal from a worker that never
 * started. Later steps read files and rows that earlier ones made, so the order of the checks
 * matters.
 */
#include "diagnostics/self_check.h"

#include "core/digest.h"
#include "core/files.h"
#include "core/plan.h"
#include "core/records_json.h"
#include "diagnostics/window_check.h"
#include "platform/platform.h"
#include "publication/staged_output.h"
#include "version/version.h"
#include "worker/requests.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QString>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace ostrevane::diagnostics {
namespace fs = std::filesystem;

namespace {

constexpr const char* UNKNOWN_FAILURE = "Unknown failure";
constexpr const char* ELEVEN_TITLE = "Self-check bookmark";
constexpr const char* LIMIT_TITLE = "Limit";
// The page count is that of the target sample and the bookmark count that of the edited CSV
// sample; exchanging either file means revising these numbers with it.
constexpr int SAMPLE_PAGES = 5;
constexpr std::size_t SAMPLE_BOOKMARKS = 7;
constexpr std::size_t ELEVEN = 11;
constexpr std::size_t TEN = 10;
constexpr std::size_t TEN_THOUSAND = 10'000;
constexpr const char* QPDF_PAGE = "<< /Type /Page /MediaBox [0 0 595 842] >>";

// A byte order mark, the column names and one row on page 3001. The refusal has to speak of the
// page, so the rest of the row must not give the loader an earlier reason to refuse.
constexpr const char* BAD_PAGE_CSV =
    "\xEF\xBB\xBF"
    "depth,title,page,color,bold,italic\r\n"
    "1,'Too far,3001,#000000,false,false\r\n";

struct VersionCase {
    const char* header;
    const char* catalog;  // nullptr: the catalog declares none
    const char* output;
};

// In each row the expected output header is the highest of the input header, the catalog version
// and 1.4: 1.3 alone is raised to 1.4, and 1.4 with a catalog of 1.7 gives 1.7.
constexpr VersionCase VERSION_TABLE[] = {
    {"1.3", nullptr, "1.4"}, {"1.4", nullptr, "1.4"}, {"1.7", nullptr, "1.7"},
    {"2.0", nullptr, "2.0"}, {"1.4", "1.7", "1.7"},
};

// Takes errno as it stands, so nothing that could change it may come between the failed stream
// operation and this call.
[[noreturn]] void fail_with_errno(const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), path.string());
}

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail_with_errno(path);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail_with_errno(path);
    return data;
}

// A new one-page document as the PDF library makes it.
void blank_document(QPDF& pdf) {
    pdf.emptyPDF();
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(QPDF_PAGE));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
}

QPDFObjectHandle first_page(QPDF& pdf) { return QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle(); }

// Serialises in memory and creates the file; an existing file is never replaced.
void write_new(QPDF& pdf, const fs::path& path, const std::optional<std::string>& header) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Sets the header outright instead of leaving the choice to the writer, which is how a sample
    // can declare 1.3.
    if (header) writer.forcePDFVersion(*header);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    // The file is created only once all its bytes are in memory, so a failed serialisation leaves
    // nothing behind under this name.
    platform::NewFile file = platform::NewFile::create_new(path);
    file.write_all(std::string_view(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()));
    file.close();
}

// Header 1.4 gives "version-1.4-None" without a catalog version and "version-1.4-1.7" with one.
// The names must differ from row to row, because the samples are created as new files in one
// folder.
std::string version_name(const VersionCase& row) {
    return std::string("version-") + row.header + "-" + (row.catalog ? row.catalog : "None");
}

// The output's first line and catalog /Version, read by the PDF library alone.
void check_version_output(const fs::path& path, const VersionCase& row) {
    const std::string data = read_whole(path);
    const std::string first_line = data.substr(0, data.find_first_of("\r\n"));
    require(first_line == std::string("%PDF-") + row.output, VERSION_RULE_FAILED);

    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // The PDF library reads from this memory without copying it, so data must outlive pdf; being
    // declared first, it is destroyed last.
    pdf.processMemoryFile(path.string().c_str(), data.data(), data.size());
    QPDFObjectHandle catalog = pdf.getRoot();
    // The catalog must come through as it was. Even where the header is raised, as from 1.3 to
    // 1.4, a catalog without /Version must not gain one.
    if (row.catalog) {
        QPDFObjectHandle version = catalog.getKey("/Version");
        require(version.isName() && version.getName() == std::string("/") + row.catalog, CATALOG_VERSION_CHANGED);
    } else {
        require(!catalog.hasKey("/Version"), CATALOG_VERSION_CHANGED);
    }
}

void make_new_folder(const fs::path& dir) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone also counts as
    // existing. If the look-up fails, the answer is no and the creation below reports the trouble.
    if (fs::exists(fs::symlink_status(dir, ec))) throw CheckFailure(DIR_EXISTS);
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path());
    // create_directory answers false for a folder that appeared meanwhile: it is not ours.
    if (!fs::create_directory(dir)) throw CheckFailure(DIR_EXISTS);
}

class Run {
public:
    Run(fs::path dir, const Environment& environment) : dir_(std::move(dir)), env_(environment) {}

    // Every check in order; the first failure ends them.
    void checks(Json& report) {
        // This reference points into report, whose ordered object keeps its entries in a vector.
        // Adding a key to report could move them, so new top-level keys wait until cases is no
        // longer used.
        Json& cases = report["cases"];
        const SamplePaths samples = env_.locate();
        const fs::path& target = samples.target_pdf;
        // Both digests are taken before the first worker runs, to be compared after the main chain
        // has read the source and written the output from the target.
        const std::string source_digest = core::file_sha256(samples.source_pdf);
        const std::string target_digest = core::file_sha256(samples.target_pdf);

        const auto started = std::chrono::steady_clock::now();

        // The main chain, as the window runs it.
        const core::SourceInfo info = read(samples.source_pdf);
        const core::Rows rows = core::_validate_rows(call(worker::load_csv_request(samples.edited_csv)));
        // The offset of 1 makes the effect of the plan visible in the output: the pages read back
        // must differ from those in the CSV.
        const core::Plan plan = planned(target, rows, 1);
        const fs::path stage = dir_ / "self-check-stage.pdf";
        const fs::path output = dir_ / "self-check-output.pdf";
        const core::StageResult result = core::stage_result_from_json(call(worker::apply_plan_request(plan, stage)));
        publication::StagedOutput(stage, output).publish(result);
        const core::SourceInfo parsed = read(output);

        // With the offset of 1, a CSV row for page 2 must come back as page 3, and every other
        // field must be equal.
        core::Rows shifted = rows;
        for (core::BookmarkRow& row : shifted) row.page += 1;
        require(parsed.rows == shifted, EDITED_DIFFER);
        // Equality alone would also hold for two empty lists; the fixed counts rule that out.
        require(parsed.rows.size() == SAMPLE_BOOKMARKS && parsed.pages == SAMPLE_PAGES, COUNTS_DIFFER);
        require(core::file_sha256(samples.source_pdf) == source_digest && core::file_sha256(samples.target_pdf) == target_digest,
                INPUTS_CHANGED);

        // The CSV round trip through workers and publication.
        const fs::path csv_stage = dir_ / "roundtrip-stage.csv";
        const fs::path csv_output = dir_ / "roundtrip.csv";
        const core::StageResult csv_result =
            core::stage_result_from_json(call(worker::export_csv_stage_request(rows, csv_stage)));
        publication::StagedOutput(csv_stage, csv_output).publish(csv_result);
        // Compared with the rows as first loaded, without the page shift, since the export was
        // given those and not the plan.
        require(core::_validate_rows(call(worker::load_csv_request(csv_output))) == rows, CSV_ROUND_TRIP_FAILED);

        // Refusals.
        const fs::path bad_csv = dir_ / "bad-page-3001.csv";
        write_plain(bad_csv, BAD_PAGE_CSV);
        cases["BR05_page3001_import"] = rejected(worker::load_csv_request(bad_csv), "page is outside");

        const fs::path orphan = dir_ / "unsigned-orphan-indirect-FT.pdf";
        // One file serves in both roles, as a source to read and as a target to plan for, since
        // each has its own request and must refuse by itself.
        unsigned_orphan(orphan);
        cases["BR06_signature_source"] = rejected(worker::read_pdf_request(orphan), "signature");
        cases["BR06_signature_target"] =
            rejected(worker::build_plan_request(orphan, core::Rows{rows.at(0)}, 0), "signature");

        // Limits: 11 and 10,000 bookmarks saved and read back, 10,001 refused.
        core::Rows eleven;
        // Copies of the first source bookmark, titled with the numbers 0 to 10. Depth 1 makes them
        // a flat list whatever level the original had.
        for (std::size_t i = 0; i < ELEVEN; ++i) {
            core::BookmarkRow row = info.rows.at(0);
            row.depth = 1;
            row.title = std::string(ELEVEN_TITLE) + " " + std::to_string(i);
            eleven.push_back(std::move(row));
        }
        // This plan is built in this process, while the one for ten thousand bookmarks below goes
        // through a worker.
        saved_count(core::build_plan(target, eleven, 0), "eleven.pdf", ELEVEN, ELEVEN_FAILED);
        cases["BR07_eleven"] = {{"result", "PASS"}, {"saved", ELEVEN}};

        core::Rows limit;
        for (std::size_t i = 0; i < TEN_THOUSAND; ++i) {
            core::BookmarkRow row = eleven.at(0);
            row.title = std::string(LIMIT_TITLE) + " " + std::to_string(i);
            limit.push_back(std::move(row));
        }
        const fs::path ten_thousand = dir_ / "ten-thousand.pdf";
        saved_count(planned(target, limit, 0), ten_thousand.filename().string(), TEN_THOUSAND, TEN_THOUSAND_FAILED);
        cases["BR07_ten_thousand"] = {
            {"result", "PASS"}, {"saved", TEN_THOUSAND}, {"sha256", core::file_sha256(ten_thousand)}};

        // One row more than the list just accepted, so only the count can make the difference; the
        // refusal must contain "10,000" with its comma.
        core::Rows over = limit;
        over.push_back(limit.at(0));
        cases["BR07_ten_thousand_one"] = rejected(worker::build_plan_request(target, over, 0), "10,000");

        // The range stays inside eleven only while TEN is not greater than ELEVEN.
        const core::Rows ten(eleven.begin(), eleven.begin() + TEN);
        saved_count(core::build_plan(target, ten, 0), "ten.pdf", TEN, TEN_FAILED);

        // The output version rule, on samples made by the PDF library itself.
        Json versions = Json::array();
        core::BookmarkRow first = rows.at(0);
        // The version samples have a single page, so with offset 0 the bookmark must point to page
        // 1.
        first.page = 1;
        for (const VersionCase& row : VERSION_TABLE) {
            const fs::path sample = dir_ / (version_name(row) + ".pdf");
            const fs::path out = dir_ / (version_name(row) + "-out.pdf");
            version_sample(sample, row.header, row.catalog ? std::optional<std::string>(row.catalog) : std::nullopt);
            // The result is not needed: call throws unless the worker delivered one, and the file
            // itself is checked next.
            call(worker::apply_plan_request(planned(sample, core::Rows{first}, 0), out));
            check_version_output(out, row);
            Json entry = Json::object();
            entry["input_header"] = row.header;
            // A null pointer must not reach the JSON string constructor, so the missing catalog
            // version becomes an explicit JSON null.
            entry["input_catalog"] = row.catalog ? Json(row.catalog) : Json(nullptr);
            entry["output_header"] = row.output;
            entry["result"] = "PASS";
            versions.push_back(std::move(entry));
        }
        cases["PF01_04_versions"] = std::move(versions);

        // The window, in this process, after every worker has ended.
        cases["F06_native_layout"] = window_check(target.string(), info.rows, plan.rows);

        // Everything that can still fail comes first, so that a failing run adds only its error.
        const int pages = parsed.pages;
        const std::size_t bookmarks = parsed.rows.size();
        const std::string digest = result.sha256;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        report["result"] = "PASS";
        // Rounded to milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235.
        report["seconds"] = std::round(elapsed.count() * 1000.0) / 1000.0;
        report["input_unchanged"] = true;
        report["pdf_pages"] = pages;
        report["bookmarks"] = bookmarks;
        report["frozen_worker_roundtrip"] = true;
        report["qt_initialized"] = true;
        report["sha256"] = digest;
        report["note"] = NOTE;
    }

private:
    // The qualification is needed: inside the class, the plain name finds this member and hides
    // the free function.
    Json call(const worker::Request& request) { return diagnostics::call(env_.caller, request.operation, request.args); }

    Json rejected(const worker::Request& request, const std::string& expected) {
        return diagnostics::rejected(env_.caller, request.operation, request.args, expected);
    }

    core::SourceInfo read(const fs::path& pdf) { return core::source_info_from_json(call(worker::read_pdf_request(pdf))); }

    core::Plan planned(const fs::path& target, const core::Rows& rows, std::int64_t offset) {
        return core::plan_from_json(call(worker::build_plan_request(target, rows, offset)));
    }

    // Saves `plan` directly under `name` in DIR and requires `count` bookmarks read back.
    void saved_count(const core::Plan& plan, const std::string& name, std::size_t count, const char* message) {
        const fs::path output = dir_ / name;
        call(worker::apply_plan_request(plan, output));
        require(read(output).rows.size() == count, message);
    }

    static void write_plain(const fs::path& path, std::string_view data) {
        std::ofstream out(path, std::ios::binary);
        if (!out) fail_with_errno(path);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Buffered bytes may reach the disk only on closing, so the stream is tested after close
        // and not just after write.
        out.close();
        if (!out) fail_with_errno(path);
    }

    fs::path dir_;
    // Only a reference is kept, so the environment must outlive this object.
    const Environment& env_;
};

}  // namespace

// The arguments come without the program's name. The switch must be first and exactly one folder
// must follow; the switch alone, or with a third argument, gives no folder.
std::optional<std::string> self_check_dir(const std::vector<std::string>& arguments) {
    if (arguments.size() == 2 && arguments[0] == SELF_CHECK_SWITCH) return arguments[1];
    return std::nullopt;
}

void require(bool condition, const std::string& message) {
    if (!condition) throw CheckFailure(message);
}

// Runs one request in a worker of its own and returns its result or throws. A worker that could
// not start ends in a plain std::runtime_error, not a CheckFailure, so rejected lets it through
// instead of taking it for a refusal.
Json call(const Caller& caller, const std::string& operation, const Json& args) {
    using Kind = worker::Outcome::Kind;
    worker::WorkerRun run(caller.make_child(operation, args), caller.message_wait, std::nullopt, caller.clock);
    const std::optional<worker::Outcome> unstarted = run.start();
    // start yields an outcome only when there is no running worker to wait for; otherwise the
    // outcome comes from wait.
    worker::Outcome outcome = unstarted ? *unstarted : run.wait(caller.message_wait);
    switch (outcome.kind) {
    case Kind::result:
        return std::move(outcome.result);
    case Kind::over_time:
        throw WorkerTimeout();
    case Kind::stop_unconfirmed:
        throw CheckFailure(TERMINATION_UNCONFIRMED);
    case Kind::refusal:
        break;
    }
    // A child that never ran refused nothing.
    if (unstarted) throw std::runtime_error(outcome.sentence);
    // The report has its own words for a message whose child did not then exit cleanly.
    if (outcome.cause == worker::Outcome::Cause::unclean_exit) throw CheckFailure(EARLY_RESULT);
    throw CheckFailure(outcome.sentence);
}

// Passes only if the worker refuses and the refusal contains the expected words in any letter
// case. The other CheckFailures of call, such as an unconfirmed termination, are caught too and
// put to the same text test; exceptions of other types pass through to the caller.
Json rejected(const Caller& caller, const std::string& operation, const Json& args, const std::string& expected) {
    try {
        call(caller, operation, args);
    } catch (const CheckFailure& failure) {
        const std::string text = failure.what();
        if (!QString::fromStdString(text).contains(QString::fromStdString(expected), Qt::CaseInsensitive)) {
            throw CheckFailure(UNEXPECTED_REJECTION + text);
        }
        Json entry = Json::object();
        entry["operation"] = operation;
        entry["result"] = "PASS";
        entry["error"] = text;
        return entry;
    }
    // Stands after the try block on purpose: thrown inside it, this failure would be caught by the
    // handler above and judged as if the worker had refused.
    throw CheckFailure(MISSING_REJECTION + operation);
}

// Makes a signature field that is easy to overlook: its /FT is a reference to a separate /Sig
// name, the widget is listed only in the page's /Annots, no /AcroForm names it and it holds no
// signature value. Finding it takes a look at the page annotations and following the reference.
void unsigned_orphan(const fs::path& path) {
    QPDF pdf;
    blank_document(pdf);
    QPDFObjectHandle field_type = pdf.makeIndirectObject(QPDFObjectHandle::newName("/Sig"));
    QPDFObjectHandle widget = QPDFObjectHandle::newDictionary();
    widget.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    widget.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
    widget.replaceKey("/FT", field_type);
    widget.replaceKey("/Rect", QPDFObjectHandle::parse("[10 10 100 40]"));
    // Made indirect before it goes into the array, so that /Annots holds a reference to the widget
    // and not the dictionary itself.
    widget = pdf.makeIndirectObject(widget);
    first_page(pdf).replaceKey("/Annots", QPDFObjectHandle::newArray({widget}));
    write_new(pdf, path, std::nullopt);
}

// Header and catalog are set independently, so the two may disagree: "1.4" with "1.7" gives a file
// that begins %PDF-1.4 and whose catalog says /1.7.
void version_sample(const fs::path& path, const std::string& header, const std::optional<std::string>& catalog) {
    QPDF pdf;
    blank_document(pdf);
    if (catalog) pdf.getRoot().replaceKey("/Version", QPDFObjectHandle::newName("/" + *catalog));
    write_new(pdf, path, header);
}

std::string report_text(const Json& report) {
    // Characters outside ASCII are written as escapes, so the report's bytes do not depend on an
    // encoding.
    return report.dump(2, ' ', /*ensure_ascii=*/true) + "\n";
}

// Returns whether the checks passed. Failures in making the folder or writing the report are not
// caught here and reach the caller as exceptions.
bool run(const fs::path& dir, const Environment& environment) {
    fs::path folder = fs::absolute(dir).lexically_normal();
    // Left as "dir/", the path would have "dir" as its parent; make_new_folder would create that
    // as a parent folder and then find its own folder already there.
    if (!folder.has_filename()) folder = folder.parent_path();  // "dir/" names "dir"
    make_new_folder(folder);

    Json report = Json::object();
    // Set first so that it leads the report: a later assignment to an existing key changes the
    // value and keeps the place.
    report["result"] = "FAIL";
    report["external_customer"] = false;
    report["version"] = VERSION;
    report["build_id"] = BUILD_ID;
    report["qpdf"] = QPDF::QPDFVersion();
    report["cases"] = Json::object();
    report["scope"] = SCOPE;

    try {
        Run(folder, environment).checks(report);
    } catch (const std::exception& failure) {
        report["result"] = "FAIL";
        // Cases finished before the failure stay in the report and show how far the run came.
        report["error"] = failure.what();
    } catch (...) {
        report["result"] = "FAIL";
        report["error"] = UNKNOWN_FAILURE;
    }

    platform::NewFile file = platform::NewFile::create_new(folder / REPORT_NAME);
    file.write_all(report_text(report));
    file.close();
    return report["result"] == "PASS";
}

}  // namespace ostrevane::diagnostics
