#include "core/page_check.h"

#include "core/text_words.h"
#include "core/utf8.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace ostrevane::core {
namespace {

// A find set this much larger than the page's body text is set larger.
constexpr double LARGER = 1.12;
// A running header repeats on a page this near, this near the same place, in about the same size.
constexpr int RUNNING_REACH = 3;
constexpr double SAME_PLACE = 2.0;
constexpr double SAME_SIZE = 0.6;
// A place where running headers of this many titles stand is the page's header: a title found
// there alone (its other pages removed or moved apart) is a running header all the same.
constexpr int HEADER_TITLES = 3;
// A page on which this many of the titles begin lines that make up this share of its lines
// lists them; only a find that stands out there by its size still counts as a heading.
constexpr int LIST_TITLES = 4;
constexpr double LIST_SHARE = 0.25;
constexpr double LIST_HEADING = 1.2;
// A title whose words have fewer letters and digits than this in all ("B", "Go", "2") may
// begin many lines that are no heading of it: it is never an anchor, and is proposed only where
// the anchors around it agree on a shift and its page keeps it.
constexpr std::size_t PROVABLE_LENGTH = 3;
// Weights of the anchors: a title found on its planned page outweighs one found on one page.
constexpr int ON_PAGE_WEIGHT = 3;
constexpr int UNIQUE_WEIGHT = 2;
// The heading score of a line of body text that holds nothing but the title.
constexpr int BODY_LINE_SCORE = 1;

struct Found {
    int page;
    const TitleFind* find;
    int score;  // how much it looks like a heading; the best find of a page marks it
    bool large;  // set larger than the page's body text
};

bool larger(const TitleFind& find, double body) { return body > 0 && find.size >= body * LARGER; }

bool heading_like(const TitleFind& find, double body) {
    return find.set_apart && (find.line_end || find.bold || find.number || larger(find, body));
}

int heading_score(const TitleFind& find, double body) {
    int score = 0;
    if (find.number) score += 4;
    if (larger(find, body)) score += 2;
    if (find.bold) score += 1;
    if (find.line_end) score += 1;
    return score;
}

// Pages that list many of the titles: a table of contents, an index, a list of figures. Only
// finds that look like headings count: running text that happens to begin lines with a few
// short titles lists nothing. Nor does a page whose titles all stand as headings do, each on a
// line of its own, set larger than the body text and in the order of the outline (titles are
// numbered in the order the rows first name them): a page of short sections.
std::vector<bool> list_pages(const std::vector<PageFindings>& pages, double document) {
    std::vector<bool> listing(pages.size(), false);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const double body = std::max(pages[p].body_size, document);
        std::set<int> titles;
        std::set<int> lines;
        bool sections = true;
        int last_title = -1;
        for (const TitleFind& find : pages[p].finds) {
            if (!heading_like(find, body)) continue;
            if (!lines.contains(find.line)) {
                sections = sections && find.line_end && larger(find, body) && find.title > last_title;
                last_title = find.title;
            }
            titles.insert(find.title);
            lines.insert(find.line);
        }
        listing[p] = !sections && static_cast<int>(titles.size()) >= LIST_TITLES && pages[p].lines > 0 &&
                     static_cast<double>(lines.size()) >= LIST_SHARE * pages[p].lines;
    }
    return listing;
}

// The font size of most lines of the document: a page set smaller (an index, notes) does not
// make its running header a heading.
double document_body(const std::vector<PageFindings>& pages) {
    std::map<double, long> lines;
    for (const PageFindings& page : pages) lines[page.body_size] += page.lines;
    double best = 0;
    long most = 0;
    for (const auto& [size, count] : lines) {
        if (count > most) best = size, most = count;
    }
    return best;
}

bool same_place(const TitleFind& a, const TitleFind& b) {
    return std::abs(a.top - b.top) <= SAME_PLACE && std::abs(a.size - b.size) <= SAME_SIZE;
}

// The places (a find standing for each) where running headers of HEADER_TITLES titles or more stand.
std::vector<const TitleFind*> header_places(const std::vector<std::pair<const TitleFind*, int>>& headers) {
    std::vector<const TitleFind*> places;
    for (const auto& [find, title] : headers) {
        if (std::any_of(places.begin(), places.end(), [&](const TitleFind* place) { return same_place(*place, *find); })) continue;
        std::set<int> titles;
        for (const auto& [other, other_title] : headers) {
            if (same_place(*other, *find)) titles.insert(other_title);
        }
        if (static_cast<int>(titles.size()) >= HEADER_TITLES) places.push_back(find);
    }
    return places;
}

// Per title, the finds that count as the title found, by page.
std::vector<std::vector<Found>> found_by_title(const std::vector<PageFindings>& pages, std::size_t titles) {
    std::vector<std::vector<Found>> all(titles);
    const double document = document_body(pages);
    const std::vector<bool> listing = list_pages(pages, document);
    for (const PageFindings& page : pages) {
        const double body = std::max(page.body_size, document);
        for (const TitleFind& find : page.finds) {
            if (find.title < 0 || static_cast<std::size_t>(find.title) >= titles) {
                throw std::invalid_argument("A find names a title that was not searched.");
            }
            if (!heading_like(find, body)) continue;
            if (listing[static_cast<std::size_t>(page.page - 1)] && !(find.size >= body * LIST_HEADING)) continue;
            all[static_cast<std::size_t>(find.title)].push_back(Found{page.page, &find, heading_score(find, body), larger(find, body)});
        }
    }
    // Running headers: the same title at the same place in the same size on a nearby page, not
    // set larger than the body text (headings of sections a page apart may stand alike).
    std::vector<std::vector<bool>> running(titles);
    std::vector<std::pair<const TitleFind*, int>> headers;  // a running header of each title, by place
    for (std::size_t t = 0; t < titles; ++t) {
        const std::vector<Found>& finds = all[t];
        running[t].assign(finds.size(), false);
        for (std::size_t i = 0; i < finds.size(); ++i) {
            for (std::size_t j = i + 1; j < finds.size() && finds[j].page - finds[i].page <= RUNNING_REACH; ++j) {
                if (finds[j].page == finds[i].page || finds[i].large || finds[j].large) continue;
                if (same_place(*finds[j].find, *finds[i].find)) running[t][i] = running[t][j] = true;
            }
        }
        for (std::size_t i = 0; i < finds.size(); ++i) {
            if (running[t][i]) headers.emplace_back(finds[i].find, static_cast<int>(t));
        }
    }
    const std::vector<const TitleFind*> places = header_places(headers);
    for (std::size_t t = 0; t < titles; ++t) {
        std::vector<Found>& finds = all[t];
        std::size_t kept = 0;
        for (std::size_t i = 0; i < finds.size(); ++i) {
            const auto here = [&](const TitleFind* place) { return same_place(*place, *finds[i].find); };
            const bool header = running[t][i] || (!finds[i].large && std::any_of(places.begin(), places.end(), here));
            if (!header) finds[kept++] = finds[i];
        }
        finds.resize(kept);
    }
    return all;
}

bool provable(const std::string& title) {
    std::size_t length = 0;
    for (const std::string& word : title_words(title).words) length += code_point_count(word);
    return length >= PROVABLE_LENGTH;
}

std::vector<int> pages_of(const std::vector<Found>& finds) {
    std::vector<int> pages;
    for (const Found& found : finds) {
        if (pages.empty() || pages.back() != found.page) pages.push_back(found.page);
    }
    return pages;
}

// How much the title looks like a heading on `page` at best; -1 when it is not found there.
int best_score(const std::vector<Found>& finds, int page) {
    int best = -1;
    for (const Found& found : finds) {
        if (found.page == page) best = std::max(best, found.score);
    }
    return best;
}

// A title found on its page and, looking more like a heading, on the page before or after, or
// found on its page only as a line of body text while it is set larger elsewhere: the one is a
// line that names it (an overview of the sections to come, a header), the other its heading.
// Which is which cannot be told from the page alone.
bool outshone(const std::vector<Found>& finds, int page) {
    const int here = best_score(finds, page);
    if (best_score(finds, page - 1) > here || best_score(finds, page + 1) > here) return true;
    return here <= BODY_LINE_SCORE && std::any_of(finds.begin(), finds.end(), [](const Found& found) { return found.large; });
}

std::optional<PageMarks> marks_on(const std::vector<Found>& finds, const PageFindings& page) {
    const Found* best = nullptr;
    for (const Found& found : finds) {
        if (found.page == page.page && (best == nullptr || found.score > best->score)) best = &found;
    }
    if (best == nullptr) return std::nullopt;
    return PageMarks{page.page, page.width, page.height, best->find->boxes};
}

struct Anchor {
    std::size_t row;
    int page;
    int weight;
    bool large = false;  // the title is set larger than the body text there
};

// The heaviest set of anchors whose pages never fall in row order, by a Fenwick tree over pages
// that holds, for each page, the heaviest such set ending at or before it.
std::vector<Anchor> ordered_anchors(const std::vector<Anchor>& anchors, int page_count) {
    struct Best {
        long weight = 0;
        int anchor = -1;
    };
    std::vector<Best> tree(static_cast<std::size_t>(page_count) + 1);
    std::vector<int> previous(anchors.size(), -1);
    std::vector<long> total(anchors.size(), 0);
    Best overall;
    for (std::size_t a = 0; a < anchors.size(); ++a) {
        Best before;
        for (int i = anchors[a].page; i > 0; i -= i & -i) {
            if (tree[static_cast<std::size_t>(i)].weight > before.weight) before = tree[static_cast<std::size_t>(i)];
        }
        total[a] = before.weight + anchors[a].weight;
        previous[a] = before.anchor;
        const Best here{total[a], static_cast<int>(a)};
        for (int i = anchors[a].page; i <= page_count; i += i & -i) {
            if (here.weight > tree[static_cast<std::size_t>(i)].weight) tree[static_cast<std::size_t>(i)] = here;
        }
        if (here.weight > overall.weight) overall = here;
    }
    std::vector<Anchor> kept;
    for (int a = overall.anchor; a >= 0; a = previous[static_cast<std::size_t>(a)]) kept.push_back(anchors[static_cast<std::size_t>(a)]);
    std::reverse(kept.begin(), kept.end());
    return kept;
}

}  // namespace

const char* status_name(CheckStatus status) {
    switch (status) {
        case CheckStatus::on_page: return "on_page";
        case CheckStatus::elsewhere: return "elsewhere";
        case CheckStatus::not_found: return "not_found";
        case CheckStatus::no_text: return "no_text";
    }
    return "not_found";
}

TitleList distinct_titles(const std::vector<CheckRow>& rows) {
    TitleList list;
    std::unordered_map<std::string, int> index;
    for (const CheckRow& row : rows) {
        auto [at, added] = index.emplace(row.title, static_cast<int>(list.titles.size()));
        if (added) list.titles.push_back(row.title);
        list.of_row.push_back(at->second);
    }
    return list;
}

std::vector<RowCheck> check_rows(const std::vector<CheckRow>& rows, const std::vector<PageFindings>& pages) {
    const int page_count = static_cast<int>(pages.size());
    for (int p = 0; p < page_count; ++p) {
        if (pages[static_cast<std::size_t>(p)].page != p + 1) throw std::invalid_argument("The findings must cover every page in order.");
    }
    const TitleList list = distinct_titles(rows);
    std::vector<std::vector<Found>> found = found_by_title(pages, list.titles.size());
    std::vector<bool> provable_title;
    for (const std::string& title : list.titles) provable_title.push_back(provable(title));
    // A title of a letter or two is its heading only on a line of its own: otherwise it is the
    // first letter of a word the text device cut apart (a logo), or of a run-in phrase.
    for (std::size_t t = 0; t < found.size(); ++t) {
        if (provable_title[t]) continue;
        std::erase_if(found[t], [](const Found& f) { return !f.find->line_end; });
    }

    std::vector<RowCheck> checks;
    std::vector<Anchor> anchors;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const CheckRow& row = rows[r];
        if (row.page < 1 || row.page > page_count) throw std::invalid_argument("A row's page lies outside the target.");
        const std::vector<Found>& finds = found[static_cast<std::size_t>(list.of_row[r])];
        const PageFindings& planned = pages[static_cast<std::size_t>(row.page - 1)];
        RowCheck check;
        check.row = static_cast<int>(r + 1);
        check.title = row.title;
        check.page = row.page;
        check.found_pages = pages_of(finds);
        check.page_marks = marks_on(finds, planned);
        if (planned.lines == 0) {
            check.status = CheckStatus::no_text;
        } else if (check.page_marks) {
            check.status = CheckStatus::on_page;
        } else {
            check.status = check.found_pages.empty() ? CheckStatus::not_found : CheckStatus::elsewhere;
        }
        if (!provable_title[static_cast<std::size_t>(list.of_row[r])]) {
            // Never an anchor, never proposed.
        } else if (check.status == CheckStatus::on_page) {
            if (!outshone(finds, row.page)) anchors.push_back(Anchor{r, row.page, ON_PAGE_WEIGHT});
        } else if (check.found_pages.size() == 1) {
            const bool large = std::any_of(finds.begin(), finds.end(), [](const Found& found) { return found.large; });
            anchors.push_back(Anchor{r, check.found_pages.front(), UNIQUE_WEIGHT, large});
        }
        checks.push_back(std::move(check));
    }

    // Of the anchors that keep page order, one whose shift (found page less planned page)
    // differs from the shift the anchors around it agree on is dropped: pages moved for one row
    // alone is what a coincidence looks like, not an edit. At either end, the two nearest
    // anchors on the one side must agree. A title found on one page other than its planned one,
    // in a heading no larger than the body text, must moreover share its shift with an anchor
    // next to it: its own page may have been removed, and the page it is found on carry a minor
    // heading of the same name.
    const std::vector<Anchor> ordered = ordered_anchors(anchors, page_count);
    auto shift = [&](const Anchor& anchor) { return anchor.page - rows[anchor.row].page; };
    std::vector<Anchor> kept;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const bool shared = (i > 0 && shift(ordered[i - 1]) == shift(ordered[i])) ||
                            (i + 1 < ordered.size() && shift(ordered[i + 1]) == shift(ordered[i]));
        if (ordered[i].weight == UNIQUE_WEIGHT && !ordered[i].large && ordered.size() > 1 && !shared) continue;
        // Two rows moved alike, and alone, between anchors that agree are a coincidence too: a
        // pair of headings whose titles read alike ("... in C", "... in C++") a few pages apart.
        const auto lone_pair = [&](std::size_t j) {
            return j > 0 && j + 2 < ordered.size() && shift(ordered[j]) == shift(ordered[j + 1]) &&
                   shift(ordered[j - 1]) == shift(ordered[j + 2]) && shift(ordered[j - 1]) != shift(ordered[j]);
        };
        if (lone_pair(i) || (i > 0 && lone_pair(i - 1))) continue;
        std::optional<std::pair<std::size_t, std::size_t>> around;
        if (i > 0 && i + 1 < ordered.size()) {
            around = std::pair{i - 1, i + 1};
        } else if (i == 0 && ordered.size() >= 3) {
            around = std::pair{std::size_t{1}, std::size_t{2}};
        } else if (i >= 2 && i + 1 == ordered.size()) {
            around = std::pair{i - 2, i - 1};
        }
        const bool agreeing = around && shift(ordered[around->first]) == shift(ordered[around->second]);
        if (!agreeing || shift(ordered[around->first]) == shift(ordered[i])) kept.push_back(ordered[i]);
    }

    // Every other row lies between the kept anchors around it, and keeps the shift of one of
    // them. A page there that keeps neither is no proposal: the row's own page may have been
    // removed, and the title found there be another heading of the same name.
    std::size_t next = 0;  // the first kept anchor at or after the row
    for (std::size_t r = 0; r < checks.size(); ++r) {
        while (next < kept.size() && kept[next].row < r) ++next;
        RowCheck& check = checks[r];
        if (next < kept.size() && kept[next].row == r) {
            check.proposed_page = kept[next].page;
        } else {
            const Anchor* before = next > 0 ? &kept[next - 1] : nullptr;
            const Anchor* after = next < kept.size() ? &kept[next] : nullptr;
            const int low = before ? before->page : 1;
            const int high = after ? after->page : page_count;
            const auto first = std::lower_bound(check.found_pages.begin(), check.found_pages.end(), low);
            const auto last = std::upper_bound(check.found_pages.begin(), check.found_pages.end(), high);
            std::set<int> shifts;
            if (before) shifts.insert(shift(*before));
            if (after) shifts.insert(shift(*after));
            std::vector<int> keeping;
            for (auto page = first; page != last; ++page) {
                if (shifts.contains(*page - check.page)) keeping.push_back(*page);
            }
            const bool short_title = !provable_title[static_cast<std::size_t>(list.of_row[r])];
            if (keeping.size() == 1 && (!short_title || shifts.size() == 1)) check.proposed_page = keeping.front();
        }
        if (check.proposed_page && *check.proposed_page != check.page) {
            check.proposed_marks =
                marks_on(found[static_cast<std::size_t>(list.of_row[r])], pages[static_cast<std::size_t>(*check.proposed_page - 1)]);
        }
    }
    return checks;
}

Rows with_proposals(Rows rows, const std::vector<RowCheck>& checks) {
    if (rows.size() != checks.size()) throw std::invalid_argument("The checks are not of these rows.");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (checks[r].proposed_page) rows[r].page = *checks[r].proposed_page;
    }
    return rows;
}

Json check_record(const RowCheck& check) {
    Json record = Json::object();
    record["row"] = check.row;
    record["title"] = check.title;
    record["page"] = check.page;
    record["status"] = status_name(check.status);
    record["found_pages"] = check.found_pages;
    record["proposed_page"] = check.proposed_page ? Json(*check.proposed_page) : Json(nullptr);
    return record;
}

}  // namespace ostrevane::core
