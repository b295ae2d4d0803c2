// ostrevane-cli: the document operations from a terminal. Every operation runs in a worker
// child under the time limit, and every output is written to a stage file beside its final
// name and published from there, exactly as the desktop does it.

#include "cli/json_rows.h"
#include "cli/run_worker.h"
#include "cli/staged_write.h"
#include "core/files.h"
#include "core/offset_text.h"
#include "core/page_check.h"
#include "core/records_json.h"
#include "core/rows.h"
#include "core/utf8.h"
#include "pagetext/text_operations.h"
#include "pagetext/title_check.h"
#include "platform/platform.h"
#include "worker/requests.h"
#include "worker/worker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ostrevane::core::Json;
using ostrevane::core::PatchError;
using ostrevane::worker::Request;

constexpr const char* USAGE =
    "usage: ostrevane-cli COMMAND ARGUMENTS\n"
    "\n"
    "  read SOURCE.pdf                        print the PDF's bookmarks as JSON\n"
    "  load-csv FILE.csv                      print the rows of a bookmark CSV as JSON\n"
    "  export-csv SOURCE OUT.csv              write the rows of SOURCE (.pdf, .csv or .json)\n"
    "                                         to a new bookmark CSV\n"
    "  plan TARGET.pdf ROWS [--offset N]      print the replacement plan; ROWS is .csv or .json\n"
    "  save TARGET.pdf ROWS OUT.pdf [--offset N]\n"
    "                                         write a new PDF with the rows as its bookmarks\n"
    "  check TARGET.pdf ROWS [--offset N]     print, per row, whether its title is on its page\n"
    "  propose TARGET.pdf ROWS OUT.csv|OUT.json [--offset N]\n"
    "                                         write the rows with the pages their titles were\n"
    "                                         found on, and print the check\n"
    "\n"
    "Nothing is ever overwritten. Exit status: 0 done, 1 refused (the reason on standard\n"
    "error), 2 wrong usage, 3 checked, and some title is not on its page.\n";

// What the command prints is its answer: a write that fails (a full device, a closed output) is
// a refusal. After a command that publishes a file the file exists all the same, and the
// sentence says so.
constexpr const char* ANSWER_NOT_WRITTEN = "The answer could not be written to standard output.";
constexpr const char* SAVED_NOT_TOLD =
    "The new file was saved, but the answer could not be written to standard output.";
// Whatever escapes every sentence of our own (it should be nothing) is still told in our words.
constexpr const char* UNEXPECTED_FAILURE = "The command stopped on an unexpected failure.";

struct UsageError {
    std::string problem;
};

struct Command {
    std::string name;
    std::vector<std::string> paths;
    std::optional<std::string> offset;
};

std::string lower_extension(const std::string& path) {
    std::string ext = ostrevane::core::utf8_from_path(ostrevane::core::path_from_utf8(path).extension());
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool is_one_of(const std::string& ext, std::initializer_list<const char*> choices) {
    return std::any_of(choices.begin(), choices.end(), [&](const char* c) { return ext == c; });
}

Command parse_arguments(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError{"a command is needed"};
    Command command{args[0], {}, std::nullopt};
    struct Shape {
        const char* name;
        std::size_t paths;
        bool offset;
    };
    static constexpr Shape shapes[] = {
        {"read", 1, false}, {"load-csv", 1, false}, {"export-csv", 2, false}, {"plan", 2, true},
        {"save", 3, true},  {"check", 2, true},     {"propose", 3, true}};
    const Shape* shape = nullptr;
    for (const Shape& s : shapes) {
        if (command.name == s.name) shape = &s;
    }
    if (shape == nullptr) throw UsageError{"unknown command '" + command.name + "'"};

    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--offset" || arg.starts_with("--offset=")) {
            if (!shape->offset) throw UsageError{command.name + " takes no --offset"};
            if (command.offset) throw UsageError{"--offset is given twice"};
            if (arg == "--offset") {
                if (i + 1 >= args.size()) throw UsageError{"--offset needs a value"};
                command.offset = args[++i];
            } else {
                command.offset = arg.substr(std::string("--offset=").size());
            }
        } else if (arg.starts_with("--")) {
            throw UsageError{"unknown option '" + arg + "'"};
        } else {
            command.paths.push_back(arg);
        }
    }
    if (command.paths.size() != shape->paths) {
        throw UsageError{command.name + " takes " + std::to_string(shape->paths) +
                         (shape->paths == 1 ? " path" : " paths")};
    }
    if (command.name == "export-csv" && !is_one_of(lower_extension(command.paths[0]), {".pdf", ".csv", ".json"})) {
        throw UsageError{"SOURCE must be a .pdf, .csv or .json file"};
    }
    if (shape->offset && !is_one_of(lower_extension(command.paths[1]), {".csv", ".json"})) {
        throw UsageError{"ROWS must be a .csv or .json file"};
    }
    if (command.name == "propose" && !is_one_of(lower_extension(command.paths[2]), {".csv", ".json"})) {
        throw UsageError{"OUT must be a .csv or .json file"};
    }
    return command;
}

// The result of a request run in a worker child.
Json run_worker(const Request& request) { return ostrevane::cli::run_worker(request.operation, request.args); }

fs::path path_of(const std::string& text) { return ostrevane::core::path_from_utf8(text); }

bool is_json_rows(const std::string& path) { return lower_extension(path) == ".json"; }

// The rows of a bookmark CSV or of a source PDF (the extension was checked with the arguments);
// a JSON rows file goes to the operation that takes its rows, see json_rows.h.
ostrevane::core::Rows rows_from(const std::string& path) {
    using namespace ostrevane;
    if (lower_extension(path) == ".csv") return core::_validate_rows(run_worker(worker::load_csv_request(path_of(path))));
    return core::source_info_from_json(run_worker(worker::read_pdf_request(path_of(path)))).rows;
}

// Writes an output through its stage file, told on standard error when a stage is left.
ostrevane::core::StageResult write_staged(const ostrevane::cli::StagedRequest& request, const std::string& destination,
                                          const char* extension) {
    return ostrevane::cli::write_staged(request, destination, extension, run_worker, std::cerr);
}

std::int64_t offset_of(const Command& command) {
    if (!command.offset) return 0;
    return ostrevane::core::parse_offset(*command.offset);
}

// Each row's title checked against the planned target's text, one worker per range of pages.
std::vector<ostrevane::core::RowCheck> checked(const ostrevane::core::Plan& plan) {
    ostrevane::pagetext::TitleCheck check = ostrevane::pagetext::TitleCheck::of_plan(plan);
    for (std::size_t i = 0; i < check.jobs().size(); ++i) {
        check.take(i, ostrevane::cli::run_worker(check.jobs()[i].operation, check.jobs()[i].args));
    }
    return check.result();
}

// The exit status of a check that ran: some title not on its page is worth a status of its own.
constexpr int NOT_ALL_ON_PAGE = 3;

struct Outcome {
    Json output;
    int status = 0;
};

Outcome check_command(const Command& command, const ostrevane::core::Plan& plan) {
    using namespace ostrevane;
    using namespace ostrevane::core;
    const std::vector<RowCheck> checks = checked(plan);
    Outcome outcome{Json::array(), 0};
    for (const RowCheck& check : checks) {
        outcome.output.push_back(check_record(check));
        if (check.status != CheckStatus::on_page) outcome.status = NOT_ALL_ON_PAGE;
    }
    if (command.name == "propose") {
        const Rows rows = with_proposals(plan.rows, checks);
        const bool csv = lower_extension(command.paths[2]) == ".csv";
        write_staged(
            [&](const fs::path& stage) {
                return csv ? worker::export_csv_stage_request(rows, stage) : worker::export_json_stage_request(rows, stage);
            },
            command.paths[2], csv ? ".csv" : ".json");
    }
    return outcome;
}

Outcome run_command(const Command& command) {
    using namespace ostrevane;
    const auto& p = command.paths;
    // Paths go to workers as JSON text: a name that is not text is refused here, before any
    // request is made.
    for (const std::string& path : p) {
        if (!core::is_strict_utf8(path)) throw PatchError(core::NAME_NOT_TEXT);
    }
    if (command.name == "read") {
        return {core::to_json(core::source_info_from_json(run_worker(worker::read_pdf_request(path_of(p[0])))))};
    }
    if (command.name == "load-csv") {
        return {core::row_records(core::_validate_rows(run_worker(worker::load_csv_request(path_of(p[0])))))};
    }
    if (command.name == "export-csv") {
        if (is_json_rows(p[0])) {
            return {core::to_json(write_staged(
                [&](const fs::path& stage) { return cli::export_rows_file_request(path_of(p[0]), stage); }, p[1],
                ".csv"))};
        }
        const core::Rows rows = rows_from(p[0]);
        return {core::to_json(write_staged(
            [&](const fs::path& stage) { return worker::export_csv_stage_request(rows, stage); }, p[1], ".csv"))};
    }
    // plan, save, check and propose
    const std::int64_t offset = offset_of(command);
    const Request planning = is_json_rows(p[1])
                                 ? cli::plan_with_rows_file_request(path_of(p[0]), path_of(p[1]), offset)
                                 : worker::build_plan_request(path_of(p[0]), rows_from(p[1]), offset);
    const core::Plan plan = core::plan_from_json(run_worker(planning));
    if (command.name == "plan") return {core::to_json(plan)};
    if (command.name == "check" || command.name == "propose") return check_command(command, plan);
    return {core::to_json(
        write_staged([&](const fs::path& stage) { return worker::apply_plan_request(plan, stage); }, p[2], ".pdf"))};
}

// Whether what was written to standard output has reached it: a failure shows only once the
// buffer is handed on.
bool reached_standard_output() {
    std::cout.flush();
    return !std::cout.fail();
}

// The runtime ends the program when an allocation fails where no failure may pass (in a
// destructor): memory running out is still told in our words, never as the runtime's abort.
[[noreturn]] void end_for_want_of_memory() {
    if (ostrevane::worker::out_of_memory(std::current_exception())) {
        std::fputs(ostrevane::worker::OUT_OF_MEMORY, stderr);
        std::fputc('\n', stderr);
        std::_Exit(1);
    }
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    // Its worker children also read page text, and rows files.
    ostrevane::worker::ExtraOperations offered = ostrevane::pagetext::operations();
    offered.merge(ostrevane::cli::rows_file_operations());
    if (auto code = ostrevane::worker::run_if_worker_child(argc, argv, offered)) return *code;
    std::set_terminate(end_for_want_of_memory);
    // Output and sentences are the same bytes on every system: UTF-8, lines ended by a line feed.
    ostrevane::platform::binary_standard_streams();
    ostrevane::platform::utf8_console();

    std::vector<std::string> args = ostrevane::platform::arguments(argc, argv);
    if (!args.empty()) args.erase(args.begin());
    // Help stands in the command's place, alone: anywhere else "-h" is a path (a script's output
    // name, say), and "--help" an unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << USAGE;
        if (reached_standard_output()) return 0;
        std::cerr << ANSWER_NOT_WRITTEN << '\n';
        return 1;
    }
    try {
        const Command command = parse_arguments(args);
        // An interrupted command stops its worker and removes its stage before it ends.
        ostrevane::core::guarded(UNEXPECTED_FAILURE, [] { ostrevane::platform::watch_interrupts(); });
        int status = 0;
        const std::string output = ostrevane::core::guarded(UNEXPECTED_FAILURE, [&] {
            Outcome outcome = run_command(command);
            status = outcome.status;
            return outcome.output.dump(2);
        });
        std::cout << output << '\n';
        if (reached_standard_output()) return status;
        const bool published = command.name == "save" || command.name == "export-csv" || command.name == "propose";
        std::cerr << (published ? SAVED_NOT_TOLD : ANSWER_NOT_WRITTEN) << '\n';
        return 1;
    } catch (const UsageError& usage) {
        std::cerr << "ostrevane-cli: " << usage.problem << "\n\n" << USAGE;
        return 2;
    } catch (const std::exception& refusal) {
        // Memory running out is told as such, also where a guard put its own sentence over it.
        std::cerr << (ostrevane::worker::out_of_memory(std::current_exception()) ? ostrevane::worker::OUT_OF_MEMORY
                                                                                 : refusal.what())
                  << '\n';
        return 1;
    }
}
