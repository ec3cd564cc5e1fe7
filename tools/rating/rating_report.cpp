// Formats the tables: one row of text cells per player or pair, laid out in aligned columns
// or joined by commas.
#include "rating_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numeric>

namespace {

using Row = std::vector<std::string>;

// NaN becomes an empty cell and an infinity becomes "inf" or "-inf", so the text does not depend
// on how printf spells them.
std::string fixed(double value, int decimals = 1) {
    if (std::isnan(value))
        return "";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

bool hasRating(RatingKind kind) {
    return kind == RatingKind::Fitted || kind == RatingKind::Anchored;
}

bool isBound(RatingKind kind) {
    return kind == RatingKind::LowerBound || kind == RatingKind::UpperBound;
}

// The CSV's name and the table's note for each kind, in the order of RatingKind.
struct KindText {
    const char* csvName;
    const char* note;
};
// textOf() indexes this table by the enum's value, so a new or moved RatingKind needs its entry at
// the same position here.
constexpr KindText KindTexts[] = {
    {"fitted", ""},
    {"anchor", "anchor"},
    {"lower_bound", "won all its games against rated players: one-sided 95% bound"},
    {"upper_bound", "lost all its games against rated players: one-sided 95% bound"},
    {"no_finite_link", "linked to rated players only through bounded ones"},
    {"not_connected", "not connected to the rated players"},
};
// Ties the table's length to NotConnected being the last kind. It catches a missing entry but not
// two entries in the wrong order.
static_assert(std::size(KindTexts) == std::size_t(RatingKind::NotConnected) + 1);

const KindText& textOf(RatingKind kind) {
    return KindTexts[std::size_t(kind)];
}

// Only NotConnected has two wordings: with anchors in the report, the note names the anchor as
// what the player lacks a connection to.
std::string note(const RatingReport& report, RatingKind kind) {
    return kind == RatingKind::NotConnected && report.anchored ? "not connected to an anchor" : textOf(kind).note;
}

// Games, score % and W/D/L.
void appendRecord(Row& row, const Record& r) {
    // Adds exactly five cells, which the callers' headers must match. Three wins and a draw are 7
    // of 8 half points, a score of 0.875, shown as "87.5"; without games it is "0.0".
    row.insert(row.end(), {std::to_string(r.games()), fixed(100 * r.score()), std::to_string(r.wins),
                           std::to_string(r.draws), std::to_string(r.losses)});
}

// Columns padded to their widest cell: left-aligned where `leftAligned` holds 'l' for the
// column, right-aligned elsewhere.
void printAligned(std::ostream& out, const std::vector<Row>& rows, const std::string& leftAligned) {
    std::vector<std::size_t> width;
    for (const Row& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Grows to the longest row seen so far, so rows may differ in length; new columns
            // start at width 0.
            width.resize(std::max(width.size(), row.size()), 0);
            width[c] = std::max(width[c], row[c].size());
        }
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Cannot wrap below zero, as the first pass made each width at least the size of every
            // cell in its column.
            const std::string padding(width[c] - row[c].size(), ' ');
            line += c == 0 ? "" : "  ";
            line += c < leftAligned.size() && leftAligned[c] == 'l' ? row[c] + padding : padding + row[c];
        }
        // Drops the padding after a short or empty last cell. On a line of blanks only,
        // find_last_not_of gives npos, npos + 1 wraps to 0 and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

// Quotes a CSV field that holds a comma, a quote, a line break or blanks at its ends.
std::string csvField(const std::string& text) {
    // The test for empty text comes first because front() and back() need at least one character.
    if (text.find_first_of(",\"\r\n") == std::string::npos && (text.empty() || (text.front() != ' ' && text.back() != ' ')))
        return text;
    std::string quoted = "\"";
    // A quote inside the field is doubled, so a "b" c is written as "a ""b"" c".
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

}  // namespace

std::vector<int> RatingReport::order() const {
    std::vector<int> players(names.size());
    // The result holds player indices, not names; the same index selects the player's entry in
    // names, ratings and bootstrap.
    std::iota(players.begin(), players.end(), 0);
    // Bounds count as rated here, so a player with a bound is sorted among the fitted and anchored
    // ones by the bound's value.
    const auto rated = [&](int p) { return hasRating(ratings[std::size_t(p)].kind) || isBound(ratings[std::size_t(p)].kind); };
    std::sort(players.begin(), players.end(), [&](int a, int b) {
        if (rated(a) != rated(b))
            return rated(a);
        const double ra = ratings[std::size_t(a)].rating, rb = ratings[std::size_t(b)].rating;
        // Ratings are compared only once both players are known to be rated. For the others the
        // field is ignored, so whatever it holds cannot upset the order that std::sort relies on.
        if (rated(a) && ra != rb)
            return ra > rb;
        return names[std::size_t(a)] < names[std::size_t(b)];
    });
    return players;
}

void printRatings(std::ostream& out, const RatingReport& report) {
    std::vector<Row> rows{{"player", "games", "score%", "W", "D", "L", "rating", "low", "high"}};
    // The same test decides on the two extra cells in each row below; header and rows must agree
    // or the notes would slip into another column.
    if (!report.bootstrap.empty())
        rows[0].insert(rows[0].end(), {"boot low", "boot high"});
    rows[0].push_back("note");
    for (int p : report.order()) {
        const PlayerRating& r = report.ratings[std::size_t(p)];
        Row row{report.names[std::size_t(p)]};
        appendRecord(row, report.results.of(p));
        if (r.kind == RatingKind::Fitted)
            row.insert(row.end(), {fixed(r.rating), fixed(r.low), fixed(r.high)});
        else if (r.kind == RatingKind::Anchored)
            row.insert(row.end(), {fixed(r.rating), "", ""});
        else if (isBound(r.kind))
            row.insert(row.end(), {(r.kind == RatingKind::LowerBound ? "> " : "< ") + fixed(r.rating), "", ""});
        else
            row.insert(row.end(), {"-", "", ""});
        if (!report.bootstrap.empty()) {
            const Interval& b = report.bootstrap[std::size_t(p)];
            // Anchors and bounds keep two empty bootstrap cells, so that their notes still line
            // up.
            const bool shown = r.kind == RatingKind::Fitted;
            row.insert(row.end(), {shown ? fixed(b.low) : "", shown ? fixed(b.high) : ""});
        }
        row.push_back(note(report, r.kind));
        rows.push_back(row);
    }
    std::string alignment(rows[0].size(), 'r');  // the names and the notes to the left
    alignment.front() = alignment.back() = 'l';
    printAligned(out, rows, alignment);
}

// Cells follow the header's order, with the kind before the optional bootstrap columns, so the
// first ten columns are the same with or without a bootstrap.
void writeRatingsCsv(std::ostream& out, const RatingReport& report) {
    out << "player,games,score,wins,draws,losses,rating,low,high,kind";
    if (!report.bootstrap.empty())
        out << ",bootstrap_low,bootstrap_high";
    out << '\n';
    for (int p : report.order()) {
        const PlayerRating& r = report.ratings[std::size_t(p)];
        Row row{csvField(report.names[std::size_t(p)])};
        appendRecord(row, report.results.of(p));
        // Unlike in order(), bounds are not included here; the lines below add them where their
        // value belongs.
        const bool rated = hasRating(r.kind);
        row.push_back(rated || isBound(r.kind) ? fixed(r.rating) : "");
        // A lower bound fills low and leaves high empty; an upper bound does the reverse on the
        // next line.
        row.push_back(rated || r.kind == RatingKind::LowerBound ? fixed(r.low) : "");
        row.push_back(rated || r.kind == RatingKind::UpperBound ? fixed(r.high) : "");
        row.push_back(textOf(r.kind).csvName);
        if (!report.bootstrap.empty()) {
            const Interval& b = report.bootstrap[std::size_t(p)];
            const bool shown = r.kind == RatingKind::Fitted;
            row.insert(row.end(), {shown ? fixed(b.low) : "", shown ? fixed(b.high) : ""});
        }
        for (std::size_t c = 0; c < row.size(); ++c)
            out << (c ? "," : "") << row[c];
        out << '\n';
    }
}

void printPairs(std::ostream& out, const RatingReport& report) {
    std::vector<Row> rows{{"player", "opponent", "games", "score%", "W", "D", "L", "expected%"}};
    const std::vector<int> order = report.order();
    // Starting j after i visits each pair once and never pairs a player with itself, with p the
    // one placed earlier by order().
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const int p = order[i], q = order[j];
            // The record is seen from p's side, as is the expected score below; swapping the
            // arguments would exchange wins and losses.
            const Record& r = report.results.between(p, q);
            if (r.games() == 0)
                continue;
            Row row{report.names[std::size_t(p)], report.names[std::size_t(q)]};
            appendRecord(row, r);
            const PlayerRating &a = report.ratings[std::size_t(p)], &b = report.ratings[std::size_t(q)];
            // A bound is no estimate of strength, so a pair with one gets an empty cell.
            row.push_back(hasRating(a.kind) && hasRating(b.kind) ? fixed(100 * expectedScore(a.rating - b.rating)) : "");
            rows.push_back(row);
        }
    // Columns beyond the two letters are right-aligned, which suits the numbers.
    printAligned(out, rows, "ll");
}
