// The page check in the window: the words it shows (notes, summary), the edit that uses the
// found pages, and the marks on a picture; then the whole check with real workers on a target
// made here (a title on its page, found elsewhere, not found, a page without text), "Use the
// found pages" and its undo, the title marked in the page panel, and a check cancelled between
// its jobs.
#include "gui/fakes.h"
#include "gui/page_check_session.h"
#include "gui/page_panel.h"

#include "core/files.h"
#include "core/operations.h"
#include "core/records_json.h"
#include "core/rows.h"
#include "pagetext/text_operations.h"
#include "pagetext/text_protocol.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrevane::testing {
namespace {

namespace fs = std::filesystem;
using core::CheckStatus;
using core::Json;
using core::RowCheck;
using gui::NoteKind;

// Here `page` is the planned page in the target, that is the row's page plus the offset. `found`
// may list pages while `proposed` is empty: the title was seen, but no page is certain enough to
// use.
RowCheck checked(int page, CheckStatus status, std::vector<int> found, std::optional<int> proposed) {
    RowCheck check;
    check.page = page;
    check.status = status;
    check.found_pages = std::move(found);
    check.proposed_page = proposed;
    return check;
}

// The summary depends on how many checks have each status, so the page numbers are mere fillers.
// The four counts add up to the total it names: 212 + 2 + 0 + 1 gives "of 215".
std::vector<RowCheck> of_statuses(std::size_t on, std::size_t elsewhere, std::size_t not_found, std::size_t no_text) {
    std::vector<RowCheck> checks;
    for (std::size_t k = 0; k < on; ++k) checks.push_back(checked(1, CheckStatus::on_page, {1}, 1));
    for (std::size_t k = 0; k < elsewhere; ++k) checks.push_back(checked(1, CheckStatus::elsewhere, {2}, 2));
    for (std::size_t k = 0; k < not_found; ++k) checks.push_back(checked(1, CheckStatus::not_found, {}, std::nullopt));
    for (std::size_t k = 0; k < no_text; ++k) checks.push_back(checked(1, CheckStatus::no_text, {}, std::nullopt));
    return checks;
}

TEST(PageCheckWords, TheSummaryCountsEachStatus) {
    struct Case {
        std::size_t on, elsewhere, not_found, no_text;
        const char* summary;
    };
    // A count of zero leaves its part out of the sentence, as the second case shows with nothing
    // after the first part. Singular and plural follow the numbers: "1 page" but "2 pages", and
    // "title found on its page" when the total is one.
    const Case cases[] = {
        {212, 2, 0, 1, "212 of 215 titles found on their pages; 2 elsewhere; 1 page without text"},
        {3, 0, 0, 0, "3 of 3 titles found on their pages"},
        {0, 0, 2, 2, "0 of 4 titles found on their pages; 2 not found; 2 pages without text"},
        {1, 0, 0, 0, "1 of 1 title found on its page"},
        {0, 1, 1, 0, "0 of 2 titles found on their pages; 1 elsewhere; 1 not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        EXPECT_EQ(gui::check_summary(of_statuses(c.on, c.elsewhere, c.not_found, c.no_text)), c.summary);
    }
}

TEST(PageCheckWords, EachRowGetsANoteThatSaysWhatItsPageShows) {
    struct Case {
        const char* name;
        RowCheck check;
        NoteKind kind;
        // Compared as a whole sentence. Two pages are joined with "and"; a longer list is cut
        // after five, so seven found pages read "1, 2, 3, 5, 6 and 2 more".
        const char* tip;
    };
    // In these cases the proposed page weighs more than the status. Equal to the planned page it
    // gives `found`; a different one gives `moved`, even for a title that is on its page (planned
    // 4, proposed 9) or a page without text (planned 4, proposed 6). With no proposal the row is
    // `flagged`, or `no_text` when its page has none.
    const Case cases[] = {
        {"on its page", checked(4, CheckStatus::on_page, {4}, 4), NoteKind::found, "Found on its page, page 4."},
        {"found elsewhere, proposed", checked(4, CheckStatus::elsewhere, {5}, 5), NoteKind::moved,
         "Found on page 5 instead of page 4."},
        {"page without text, found elsewhere", checked(4, CheckStatus::no_text, {6}, 6), NoteKind::moved,
         "Page 4 has no text; the title was found on page 6 instead."},
        {"on its page, its neighbours point elsewhere", checked(4, CheckStatus::on_page, {4, 9}, 9), NoteKind::moved,
         "Found on page 4, but the rows around it point to page 9 instead."},
        {"on its page, unconfirmed", checked(4, CheckStatus::on_page, {4}, std::nullopt), NoteKind::flagged,
         "Found on page 4, but the rows around it do not confirm it. The row keeps its page; check it yourself."},
        {"elsewhere without confidence", checked(4, CheckStatus::elsewhere, {7, 9}, std::nullopt), NoteKind::flagged,
         "Not on page 4. Found on pages 7 and 9, but none of them with confidence. The row keeps its page; check it "
         "yourself."},
        {"elsewhere on many pages", checked(4, CheckStatus::elsewhere, {1, 2, 3, 5, 6, 7, 8}, std::nullopt),
         NoteKind::flagged,
         "Not on page 4. Found on pages 1, 2, 3, 5, 6 and 2 more, but none of them with confidence. The row keeps "
         "its page; check it yourself."},
        {"not found", checked(4, CheckStatus::not_found, {}, std::nullopt), NoteKind::flagged,
         "Not found on any page of the target. The row keeps its page; check it yourself."},
        {"page without text", checked(4, CheckStatus::no_text, {}, std::nullopt), NoteKind::no_text,
         "Page 4 has no text (a scanned page?); the title cannot be checked there. The row keeps its page; check it "
         "yourself."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<gui::CheckNote> notes = gui::check_notes({c.check});
        // Must stop the case when it fails, because the lines below read notes[0].
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].kind, c.kind);
        EXPECT_EQ(notes[0].tip, c.tip);
    }
}

TEST(PageCheckWords, TheFoundPagesAreOneEditOfTheRowsThatChange) {
    const core::Rows rows = {{1, "A", 1, "#000000", false, false}, {1, "B", 2, "#000000", false, false},
                             {2, "C", 3, "#000000", false, false}, {1, "D", 4, "#000000", false, false},
                             {1, "E", 5, "#000000", false, false}};
    // Offset 2: the planned pages are the rows' pages plus 2.
    const std::vector<RowCheck> checks = {checked(3, CheckStatus::on_page, {3}, 3),
                                          checked(4, CheckStatus::elsewhere, {6}, 6),
                                          checked(5, CheckStatus::not_found, {}, std::nullopt),
                                          checked(6, CheckStatus::no_text, {8}, 8),
                                          checked(7, CheckStatus::on_page, {7}, 7)};
    // The checks speak of target pages and the rows of their own, so the offset is taken off
    // again: B gets 6 - 2 = 4 and D gets 8 - 2 = 6.
    const std::optional<core::RowEdit> edit = gui::found_pages_edit(rows, checks, 2);
    ASSERT_TRUE(edit);
    // One edit covers the span from the first changed row to the last. B (index 1) and D (index 3)
    // change, so three rows are replaced and C travels along unchanged; A and E lie outside. A
    // single edit also means that one undo takes everything back.
    EXPECT_EQ(edit->at, 1u);
    EXPECT_EQ(edit->removed, 3u);
    ASSERT_EQ(edit->inserted.size(), 3u);
    EXPECT_EQ(edit->inserted[0].page, 4);
    EXPECT_EQ(edit->inserted[1], rows[2]);  // no confident page: kept
    EXPECT_EQ(edit->inserted[2].page, 6);
    // These count within the replaced span, not the whole table: they start at 0 although the span
    // starts at row 1.
    EXPECT_EQ(edit->origins, (std::vector<std::size_t>{0, 1, 2}));

    // Nothing to use: no edit.
    EXPECT_FALSE(gui::found_pages_edit(rows, {checks[0], checks[2], checks[2], checks[2], checks[4]}, 2));

    // B and D are the two rows moved and C is the one kept without a proposal. A and E were
    // already on their pages and are in neither count.
    EXPECT_EQ(gui::used_summary(checks),
              "Used the found pages of 2 rows. 1 row keeps its page without a confident one and is flagged.");
    // These notes describe the rows after the edit. The moved row's tip names page 6 of the
    // target, although the row itself now says 4, because the offset of 2 lies between them.
    const std::vector<gui::CheckNote> notes = gui::used_notes(checks);
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[0], (gui::CheckNote{NoteKind::found, "Found on its page, page 3."}));
    EXPECT_EQ(notes[1], (gui::CheckNote{NoteKind::moved, "Moved to page 6 of the target, where its title was found."}));
    EXPECT_EQ(notes[2], (gui::CheckNote{NoteKind::flagged,
                                        "Kept its page: no confident page was found for this title. Check it yourself."}));
    EXPECT_EQ(notes[3].kind, NoteKind::moved);
}

// The marks are measured in the page's own units, here 600 by 800, and must be brought to pixels
// before they are drawn.
TEST(PageCheckWords, MarksScaleWithThePictureAndStayInsideIt) {
    core::PageMarks marks;
    marks.page = 1;
    marks.width = 600;
    marks.height = 800;
    marks.boxes = {{60, 80, 120, 100}, {590, 790, 640, 820}};
    const std::vector<gui::PixelBox> boxes = gui::mark_boxes(marks, 300, 400);
    ASSERT_EQ(boxes.size(), 2u);
    // Half size turns the box 60, 80, 120, 100 into 30, 40, 60, 50. Two pixels are then added on
    // each side, giving 28, 38 to 62, 52, which is 34 wide and 14 high. The second box starts at
    // 295, 395, so it begins at 293, 393 and is cut at 300, 400: 7 by 7.
    EXPECT_EQ(boxes[0], (gui::PixelBox{28, 38, 34, 14}));
    // A word reaching past the page's edge is cut at the picture's edge.
    EXPECT_EQ(boxes[1], (gui::PixelBox{293, 393, 7, 7}));
    // A picture without width has no room for marks, so the list is empty rather than full of
    // empty boxes.
    EXPECT_TRUE(gui::mark_boxes(marks, 0, 400).empty());
}

// ---- the window ----

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// app.job is null when no job runs. The limit is a generous 60000 because the tests that use this
// start real worker processes.
bool wait_for_job(gui::App& app) { return AppHarness::pump_until([&app] { return !app.job; }, 60000); }

::testing::AssertionResult no_error(const FakeDialogs& dialogs) {
    // Gives the text of the first error box, so a failed assertion shows what the user would have
    // read. Boxes of other kinds do not count as failures.
    for (const auto& box : dialogs.boxes) {
        if (box.kind == "error") return ::testing::AssertionFailure() << box.text.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// A page per entry: a bold 18-point heading at the top with a line of body text under it, or,
// for an empty entry, a filled rectangle and no text at all (a scanned page).
std::string headed_pages(const std::vector<std::string>& headings) {
    // Objects 1 to 4 have fixed numbers, so they can be referred to before they are written. Pages
    // and their contents get the numbers that add() hands out.
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    const int regular = 3;
    const int bold = 4;
    b.set(regular, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.set(bold, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    std::string kids;
    for (const std::string& heading : headings) {
        // The heading goes into a PDF string literal as it stands, so it must not hold a backslash
        // or an unmatched parenthesis. PDF measures from the bottom: y = 720 on a page 792 high
        // puts the baseline 72 points below the top.
        const std::string content =
            heading.empty() ? "0.5 g 72 300 468 400 re f"
                            : "BT /F2 18 Tf 72 720 Td (" + heading + ") Tj ET\n"
                              "BT /F1 10 Tf 72 690 Td (Body text that follows the heading on this page.) Tj ET\n"
                              "BT /F1 10 Tf 72 676 Td (More of the body, so that the heading stands apart.) Tj ET";
        const int contents = b.add(PdfBuilder::stream("", content));
        const int page = b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                               ref(regular) + " /F2 " + ref(bold) + " >> >> /Contents " + ref(contents) + " >>");
        kids += ref(page) + " ";
    }
    // Set last, because the list of pages is complete only now; each page has already named object
    // 2 as its parent.
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(headings.size()) + " >>");
    return b.build();
}

// The literal is split after the UTF-8 byte order mark on purpose. Joined, the hex escape \xBF
// would also swallow the "de" of "depth", since those letters are hex digits.
const char* const CSV_HEADER = "\xEF\xBB\xBF" "depth,title,page,color,bold,italic\r\n";

// The pages the tree shows, depth-first, and each row's tooltip.
std::vector<int> shown_pages(const gui::App& app) {
    std::vector<int> pages;
    for (std::size_t k = 0; k < app.rows.shown().size(); ++k) {
        // Read through the model rather than from the stored rows, so that the test sees the value
        // the tree displays.
        pages.push_back(app.rows.index_at(k, gui::PAGE_COLUMN).data().toInt());
    }
    return pages;
}

// A row without a note gives an empty string, so a vector of six empty strings in the tests below
// means that none of the six rows has a note.
std::vector<QString> tooltips(const gui::App& app) {
    std::vector<QString> tips;
    for (std::size_t k = 0; k < app.rows.shown().size(); ++k) {
        tips.push_back(app.rows.index_at(k).data(Qt::ToolTipRole).toString());
    }
    return tips;
}

// A row without a decoration gives an invalid variant, which turns into a null icon and so counts
// as no icon.
bool has_icon(const gui::App& app, std::size_t row) {
    return !app.rows.index_at(row).data(Qt::DecorationRole).value<QIcon>().isNull();
}

// A revised edition: a blank page inserted after "Methods", so every later heading stands one
// page after the page the rows name, and "Appendix" is gone.
struct RevisedEdition {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // two files below are written into this folder. It is also destroyed last.
    TempDir dir;
    // The empty entry becomes page 3, so "Results", "Discussion" and "Conclusion" stand on pages
    // 4, 5 and 6, while the rows below name 3, 4 and 5.
    fs::path target = dir.write("revised.pdf", headed_pages({"Introduction", "Methods", "", "Results", "Discussion",
                                                              "Conclusion"}));
    // "Appendix" names page 6, which exists in the target, so the preview accepts the row and it
    // fails only in the search for its title.
    fs::path rows = dir.write("rows.csv", std::string(CSV_HEADER) +
                                              "1,Introduction,1,#000000,true,false\r\n"
                                              "1,Methods,2,#000000,false,false\r\n"
                                              "2,Results,3,#000000,false,false\r\n"
                                              "1,Discussion,4,#000000,false,false\r\n"
                                              "1,Conclusion,5,#000000,false,false\r\n"
                                              "1,Appendix,6,#000000,false,false\r\n");
};

// Imports the rows, types the target and previews with offset 0, all with real workers.
void previewed(AppHarness& h, const RevisedEdition& files) {
    gui::App& app = *h.app;
    // Queued before the click, because the import asks the fake dialog for a path as soon as it
    // starts.
    h.dialogs->answers.push_back(text(files.rows));
    app.import_button->click();
    // An ASSERT in a helper leaves only the helper, not the test that called it. That is also why
    // this function returns void.
    ASSERT_TRUE(wait_for_job(app));
    ASSERT_TRUE(no_error(*h.dialogs));
    app.target.set(text(files.target));
    app.preview_button->click();
    ASSERT_TRUE(wait_for_job(app));
    ASSERT_TRUE(no_error(*h.dialogs));
    ASSERT_TRUE(app.plan);
}

TEST(WindowCheck, StatusesOfARevisedEditionThenTheFoundPagesUsedAndUndone) {
    AppHarness h(AppHarness::Children::real_workers);
    gui::App& app = *h.app;
    RevisedEdition files;
    // Compared again after the check and at the end, to show that neither the checks nor the edits
    // in between write to the target.
    const std::string target_bytes = read_file(files.target);
    EXPECT_FALSE(app.check_button->isEnabled());
    previewed(h, files);
    EXPECT_EQ(app.check_summary_label->text(), "Check pages to find each title in the target's text.");
    EXPECT_TRUE(app.check_button->isEnabled());
    EXPECT_FALSE(app.use_found_button->isEnabled());
    EXPECT_EQ(tooltips(app), std::vector<QString>(6));

    app.check_button->click();
    ASSERT_TRUE(app.job);
    // Six pages fit into one job, so waiting for this job waits for the whole check.
    EXPECT_EQ(app.job->operation, "find_titles");
    EXPECT_EQ(app.status.get(), "Checking the titles on pages 1-6 of 6... Cancel is available.");
    EXPECT_TRUE(app.cancel_button->isEnabled());
    ASSERT_TRUE(wait_for_job(app));
    ASSERT_TRUE(no_error(*h.dialogs));
    ASSERT_TRUE(app.page_check().result());

    // A row is counted by what its planned page shows. "Results" is planned on the blank page 3,
    // so it counts as a page without text although its title was found on page 4; "Discussion" and
    // "Conclusion" are the two elsewhere.
    EXPECT_EQ(app.check_summary_label->text(),
              "2 of 6 titles found on their pages; 2 elsewhere; 1 not found; 1 page without text");
    // Three rows, one more than the summary's "2 elsewhere": the row planned on the blank page has
    // a proposed page too.
    EXPECT_EQ(app.status.get(), "Pages checked; nothing was changed. Use the found pages to move 3 rows to the page found.");
    EXPECT_EQ(tooltips(app), (std::vector<QString>{
                                 "Found on its page, page 1.",
                                 "Found on its page, page 2.",
                                 "Page 3 has no text; the title was found on page 4 instead.",
                                 "Found on page 5 instead of page 4.",
                                 "Found on page 6 instead of page 5.",
                                 "Not found on any page of the target. The row keeps its page; check it yourself.",
                             }));
    // The row that was not found has an icon as well; the icons do not stand for success alone.
    for (std::size_t k = 0; k < 6; ++k) EXPECT_TRUE(has_icon(app, k)) << k;
    // The check only reports: the plan, the rows and the target stay as they were.
    EXPECT_TRUE(app.plan);
    EXPECT_TRUE(app.save_button->isEnabled());
    EXPECT_EQ(shown_pages(app), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(read_file(files.target), target_bytes);

    // "Use the found pages": one edit, which drops the plan as every edit does.
    ASSERT_TRUE(app.use_found_button->isEnabled());
    app.use_found_button->click();
    // With offset 0 the found pages go into the rows as they are: 3, 4, 5 become 4, 5, 6.
    // "Appendix" keeps its 6, so that page now appears twice.
    EXPECT_EQ(shown_pages(app), (std::vector<int>{1, 2, 4, 5, 6, 6}));
    EXPECT_FALSE(app.plan);
    EXPECT_FALSE(app.save_button->isEnabled());
    EXPECT_FALSE(app.confirm.get());
    // The findings have been used up; pressing the button again would have nothing left to move.
    EXPECT_FALSE(app.use_found_button->isEnabled());
    EXPECT_EQ(app.status.get(),
              "Used the found pages of 3 rows. 1 row keeps its page without a confident one and is flagged. Preview "
              "again before saving.");
    EXPECT_EQ(tooltips(app)[5], "Kept its page: no confident page was found for this title. Check it yourself.");
    EXPECT_EQ(tooltips(app)[2], "Moved to page 4 of the target, where its title was found.");

    // Undone with the keyboard: the pages as they were, and the flags, made for the other
    // rows, gone; redone: both back.
    focus_tree(app);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown_pages(app), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(tooltips(app), std::vector<QString>(6));
    // The invitation to check pages does not come back, since the undo restores the rows but not
    // the plan that the edit dropped.
    EXPECT_EQ(app.check_summary_label->text(), "");
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(shown_pages(app), (std::vector<int>{1, 2, 4, 5, 6, 6}));
    EXPECT_EQ(tooltips(app)[5], "Kept its page: no confident page was found for this title. Check it yourself.");

    // A new preview plans the found pages, and a new check finds five on their pages.
    app.preview_button->click();
    ASSERT_TRUE(wait_for_job(app));
    // F6 starts the same check as the button.
    press(Qt::Key_F6);
    ASSERT_TRUE(wait_for_job(app));
    ASSERT_TRUE(no_error(*h.dialogs));
    // The blank page 3 is no longer named by a row, so the part about pages without text has gone.
    // "Appendix" is still missing from the target and stays the one title not found.
    EXPECT_EQ(app.check_summary_label->text(), "5 of 6 titles found on their pages; 1 not found");
    EXPECT_EQ(read_file(files.target), target_bytes);
}

// The share of pixels in `box` whose colour is the mark's over white paper.
double marked_share(const QImage& image, const QRect& box) {
    const QColor mark(gui::MARK_COLOR);
    int marked = 0;
    int all = 0;
    // QRect's bottom() and right() are the last row and column inside the box, hence <= in both
    // loops.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            ++all;
            // Each channel may differ by 2, which leaves room for rounding when the mark is
            // blended. The letters have other colours and do not count, so even a fully marked
            // heading stays below a share of 1.
            if (std::abs(pixel.red() - mark.red()) <= 2 && std::abs(pixel.green() - mark.green()) <= 2 &&
                std::abs(pixel.blue() - mark.blue()) <= 2) {
                ++marked;
            }
        }
    }
    // An empty box has no pixels and gives 0 instead of a division by zero.
    return all == 0 ? 0 : static_cast<double>(marked) / all;
}

TEST(WindowCheck, ThePagePanelMarksTheTitleOnTheTargetPage) {
    AppHarness h(AppHarness::Children::real_workers);
    gui::App& app = *h.app;
    app.root->resize(1060, 750);
    app.root->show();
    RevisedEdition files;
    previewed(h, files);
    gui::PageView& target = *app.page_panel->target_view;
    app.select_row(0);
    ASSERT_TRUE(AppHarness::pump_until([&] { return target.has_image(); }, 30000));
    // A QImage copy keeps its own content, so this stays the unmarked picture after the view gets
    // a new one.
    const QImage before = target.image();
    // Where the heading's words stand: 18-point bold from x = 72 to about 177 points, its top
    // about 59 points under the top of the 792-point page, its bottom at about 76. Before the
    // check nothing is marked there.
    const double scale = before.width() / 612.0;
    // Takes points measured from the top left corner of the page. In a picture 306 pixels wide the
    // scale is 0.5, and the heading's 72 to 177 by 59 to 76 points become pixels 36 to 88 by 29 to
    // 38.
    auto on_picture = [scale](double left, double top, double right, double bottom) {
        return QRect(QPoint(static_cast<int>(left * scale), static_cast<int>(top * scale)),
                     QPoint(static_cast<int>(right * scale), static_cast<int>(bottom * scale)));
    };
    const QRect heading = on_picture(72, 59, 177, 76);
    EXPECT_EQ(marked_share(before, heading), 0.0);

    app.check_button->click();
    ASSERT_TRUE(wait_for_job(app));
    ASSERT_TRUE(no_error(*h.dialogs));
    // The end of the job is not enough: the marked picture may reach the view later, so the wait
    // is for the marks themselves.
    ASSERT_TRUE(AppHarness::pump_until([&] { return marked_share(target.image(), heading) > 0; }, 30000));
    const QImage marked = target.image();
    // The rectangles were worked out from the first picture's width and hold for this one only if
    // the size is the same.
    EXPECT_EQ(marked.size(), before.size());
    // The paper around the heading's letters turns the mark's colour; the body text under it
    // does not.
    EXPECT_GT(marked_share(marked, heading), 0.3);
    // The two body lines have their baselines at 690 and 676, which is 102 and 116 points below
    // the top, so this area takes in both.
    const QRect body = on_picture(72, 90, 400, 120);
    EXPECT_EQ(marked_share(marked, body), 0.0);

    // A row whose title is not on its planned page marks nothing there.
    app.select_row(3);
    // The caption is awaited too, because the picture of page 1 may still be there just after the
    // selection changes. Row 3 is "Discussion", planned on page 4 but found on page 5.
    ASSERT_TRUE(AppHarness::pump_until(
        [&] { return target.has_image() && target.caption().startsWith("Target page 4"); }, 30000));
    // The whole picture is searched, so a mark put on some other text of the page would be noticed
    // as well.
    EXPECT_EQ(marked_share(target.image(), QRect(0, 0, target.image().width(), target.image().height())), 0.0);
}

TEST(WindowCheck, CancelBetweenJobsKeepsThePlanAndStopsTheCheck) {
    // No real workers here: each job is a scripted child that the test ends with finish_job. This
    // lets the test stop between two jobs and look at the window.
    AppHarness h;
    gui::App& app = *h.app;
    TempDir dir;
    // Six hundred pages without text: two jobs of at most five hundred pages.
    const fs::path target = dir.write("scan.pdf", simple_pdf(600).build());
    // One row for each job's range: page 1 belongs to pages 1-500 and page 600 to pages 501-600.
    const Json rows = Json::array({Json{{"depth", 1}, {"title", "Front"}, {"page", 1}, {"color", "#000000"},
                                        {"bold", false}, {"italic", false}},
                                   Json{{"depth", 1}, {"title", "Back"}, {"page", 600}, {"color", "#000000"},
                                        {"bold", false}, {"italic", false}}});
    // The plan a preview of those rows gives, as the worker would post it.
    const Json plan = core::to_json(core::build_plan(target, core::_validate_rows(rows), 0));
    // The path only answers the dialog. The rows arrive through finish_job below, so no file of
    // that name is prepared.
    h.dialogs->answers.push_back("/tmp/rows.csv");
    app.import_rows();
    finish_job(h, true, rows);
    app.target.set(text(target));
    app.preview();
    finish_job(h, true, plan);
    ASSERT_TRUE(app.plan);

    app.check_button->click();
    ASSERT_TRUE(app.job);
    ChildScript& first = *h.children.back();
    EXPECT_EQ(first.operation, pagetext::FIND_TITLES_OPERATION);
    // Arguments 3 and 4 are the job's first and last page, both included: 1 to 500 here and 501 to
    // 600 in the second job.
    EXPECT_EQ(first.args[3], 1);
    EXPECT_EQ(first.args[4], 500);
    EXPECT_EQ(app.status.get(), "Checking the titles on pages 1-500 of 600... Cancel is available.");
    // The bar counts jobs, not pages: two to run and none finished. It moves to 1 when the second
    // job begins.
    EXPECT_EQ(app.busy_bar->maximum(), 2);
    EXPECT_EQ(app.busy_bar->value(), 0);
    EXPECT_FALSE(app.save_button->isEnabled());

    // The first job's findings, as its worker finds them; the second job follows on its own.
    finish_job(h, true, pagetext::find_titles(first.args));
    // The second job may start from the event loop after finish_job has returned, so the test
    // waits for a job to appear before it reads the newest child.
    ASSERT_TRUE(AppHarness::pump_until([&] { return app.job != nullptr; }, 5000));
    ChildScript& second = *h.children.back();
    EXPECT_EQ(second.args[3], 501);
    EXPECT_EQ(second.args[4], 600);
    EXPECT_EQ(app.status.get(), "Checking the titles on pages 501-600 of 600... Cancel is available.");
    EXPECT_EQ(app.busy_bar->value(), 1);
    EXPECT_EQ(app.check_summary_label->text(), "Checking the titles on pages 501-600 of 600... Cancel is available.");

    app.cancel_button->click();
    // Gone as soon as the click returns, without waiting for the child to end.
    EXPECT_FALSE(app.job);
    // The number of requests to stop does not matter, as long as there is at least one.
    EXPECT_GE(second.terminate_calls, 1);
    EXPECT_EQ(app.status.get(), "Cancelled before publication. No final file was published; input files are unchanged.");
    EXPECT_EQ(app.check_summary_label->text(),
              "The page check stopped before its end. Check pages again to see every row's status.");
    EXPECT_FALSE(app.page_check().running());
    // The first job had already delivered its findings, but a check that did not reach its end
    // gives no result, not even for those 500 pages.
    EXPECT_FALSE(app.page_check().result());
    EXPECT_TRUE(app.plan);
    EXPECT_TRUE(app.save_button->isEnabled());
    EXPECT_TRUE(app.check_button->isEnabled());
    EXPECT_FALSE(app.use_found_button->isEnabled());
    // The row on page 1 was covered by the finished job, yet it gets no note either.
    EXPECT_EQ(tooltips(app), std::vector<QString>(2));
    EXPECT_EQ(app.busy_bar->maximum(), 0);  // back to "something runs" for every other job

    // Checked again to the end: both pages are without text.
    app.check_button->click();
    // Two jobs must be ended again: the new check starts from page 1 and takes nothing over from
    // the cancelled one.
    finish_job(h, true, pagetext::find_titles(h.children.back()->args));
    ASSERT_TRUE(AppHarness::pump_until([&] { return app.job != nullptr; }, 5000));
    finish_job(h, true, pagetext::find_titles(h.children.back()->args));
    ASSERT_TRUE(app.page_check().result());
    EXPECT_EQ(app.check_summary_label->text(), "0 of 2 titles found on their pages; 2 pages without text");
    // The hint about using the found pages is left out, because no row has a page to move to.
    EXPECT_EQ(app.status.get(), "Pages checked; nothing was changed.");
    // Covers the whole test: cancelling is reported in the status line and the summary, not in a
    // message box.
    EXPECT_TRUE(h.dialogs->boxes.empty());
}

TEST(WindowCheck, ARefusedJobStopsTheCheckWithItsSentence) {
    AppHarness h;
    gui::App& app = *h.app;
    TempDir dir;
    const fs::path target = dir.write("short.pdf", simple_pdf(2).build());
    const Json rows = Json::array({Json{{"depth", 1}, {"title", "Front"}, {"page", 1}, {"color", "#000000"},
                                        {"bold", false}, {"italic", false}}});
    h.dialogs->answers.push_back("/tmp/rows.csv");
    app.import_rows();
    finish_job(h, true, rows);
    app.target.set(text(target));
    app.preview();
    finish_job(h, true, core::to_json(core::build_plan(target, core::_validate_rows(rows), 0)));

    struct Case {
        const char* name;
        bool ok;
        Json payload;
        const char* sentence;
    };
    // Two ways for a job to fail. In the first the worker reports a failure and its sentence is
    // shown unchanged. In the second it reports success, but the payload cannot be read as
    // findings, so the window supplies its own sentence.
    const Case cases[] = {
        {"refused", false, Json(core::FILE_CHANGED), core::FILE_CHANGED},
        {"not findings", true, Json::array({1, 2}), gui::UNREADABLE_RESULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the count of one below belongs to this case alone. Both cases use the
        // same window, so the second also shows that a check can start again after a failed one.
        h.dialogs->boxes.clear();
        app.check_button->click();
        finish_job(h, c.ok, c.payload);
        ASSERT_EQ(h.dialogs->boxes.size(), 1u);
        EXPECT_EQ(h.dialogs->boxes[0].text, c.sentence);
        EXPECT_EQ(app.check_summary_label->text(),
                  "The page check stopped before its end. Check pages again to see every row's status.");
        // Only the check failed; the preview it was based on still stands and can still be saved.
        EXPECT_TRUE(app.plan);
        EXPECT_TRUE(app.save_button->isEnabled());
    }
}

TEST(WindowCheck, ChecksOnlyAPreviewedMapping) {
    AppHarness h;
    gui::App& app = *h.app;
    EXPECT_FALSE(app.check_button->isEnabled());
    focus_tree(app);
    // The key reaches the command although the button is disabled, so the command itself has to
    // refuse when there is no plan.
    press(Qt::Key_F6);
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, "Preview the mapping before checking its pages.");
    // The refusal comes before a child is started, so nothing has to be cancelled or waited for.
    EXPECT_TRUE(h.children.empty());
}

}  // namespace
}  // namespace ostrevane::testing
