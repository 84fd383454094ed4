#include "model/SampleNameParser.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

namespace
{
enum class Kind
{
    note,
    number,
    dynamic,
    velocityIndex,
    roundRobin,
};

struct Token
{
    Kind kind;
    int value;
    std::string text;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return std::isalnum((unsigned char) c) != 0; }
char lower(char c) { return (char) std::tolower((unsigned char) c); }

bool startsWithIgnoringCase(std::string_view text, size_t at, std::string_view prefix)
{
    if (text.size() - at < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[at + i]) != prefix[i])
            return false;
    return true;
}

constexpr int kPitchClass[] = { 9, 11, 0, 2, 4, 5, 7 }; // A..G

// A note spelling at `at`: letter, optional accidental (#, s, b), octave -2..9.
// Answers the end position and the note number in the C3 = 60 convention
// (the caller shifts it), or nothing.
std::optional<std::pair<size_t, int>> matchNote(std::string_view s, size_t at)
{
    if (at >= s.size())
        return std::nullopt;
    const char letter = lower(s[at]);
    if (letter < 'a' || letter > 'g')
        return std::nullopt;
    int note = kPitchClass[letter - 'a'];
    size_t i = at + 1;
    auto octaveFollows = [&](size_t p) { return p < s.size() && (isDigit(s[p]) || s[p] == '-'); };
    if (i < s.size() && (s[i] == '#' || s[i] == 's') && octaveFollows(i + 1))
        ++note, ++i;
    else if (i < s.size() && s[i] == 'b' && octaveFollows(i + 1))
        --note, ++i;
    int octave;
    if (i + 1 < s.size() && s[i] == '-' && (s[i + 1] == '1' || s[i + 1] == '2'))
        octave = -(s[i + 1] - '0'), i += 2;
    else if (i < s.size() && isDigit(s[i]))
        octave = s[i] - '0', i += 1;
    else
        return std::nullopt;
    if (i < s.size() && isDigit(s[i]))
        return std::nullopt; // "C10", "A440": not a note
    return std::make_pair(i, (octave + 2) * 12 + note);
}

// A prefix followed by 1..3 digits (v3, vel12, rr2, seq1).
std::optional<std::pair<size_t, int>> matchIndexed(std::string_view s, size_t at,
                                                   std::initializer_list<std::string_view> prefixes)
{
    for (std::string_view prefix : prefixes)
    {
        if (!startsWithIgnoringCase(s, at, prefix))
            continue;
        size_t i = at + prefix.size(), digits = 0;
        int value = 0;
        while (i < s.size() && isDigit(s[i]) && digits < 4)
            value = value * 10 + (s[i++] - '0'), ++digits;
        if (digits >= 1 && digits <= 3)
            return std::make_pair(i, value);
    }
    return std::nullopt;
}

constexpr std::string_view kDynamics[] = { "ppp", "pp", "p", "mp", "mf", "f", "ff", "fff" };

std::optional<std::pair<size_t, int>> matchDynamic(std::string_view s, size_t at)
{
    // Longest first, so that "ff" is not read as two "f".
    for (std::string_view d : { "ppp", "fff", "pp", "mp", "mf", "ff", "p", "f" })
        if (startsWithIgnoringCase(s, at, d))
            return std::make_pair(at + d.size(), *SampleNameParser::dynamicLevel(d));
    return std::nullopt;
}

// Splits a field into tokens when all of it reads as notes and markings
// ("A4ff", "C#2v3", "rr2"); false leaves it a word. `deadEnds` marks the
// positions already known not to split, which keeps long runs such as
// "pppp...x" linear instead of trying every way to cut them.
bool decompose(std::string_view s, size_t at, std::vector<Token>& out, std::vector<bool>& deadEnds)
{
    if (at == s.size())
        return true;
    if (deadEnds[at])
        return false;
    auto attempt = [&](Kind kind, std::optional<std::pair<size_t, int>> m) {
        if (!m)
            return false;
        out.push_back({ kind, m->second, std::string(s.substr(at, m->first - at)) });
        if (decompose(s, m->first, out, deadEnds))
            return true;
        out.pop_back();
        return false;
    };
    if (attempt(Kind::note, matchNote(s, at)) || attempt(Kind::roundRobin, matchIndexed(s, at, { "rr", "seq" }))
        || attempt(Kind::velocityIndex, matchIndexed(s, at, { "velocity", "vel", "vl", "v" }))
        || attempt(Kind::dynamic, matchDynamic(s, at)))
        return true;
    deadEnds[at] = true;
    return false;
}

std::string_view stemOf(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    const size_t dot = path.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0)
        path = path.substr(0, dot);
    return path;
}

bool isBareNoteSpelling(std::string_view field)
{
    if (field.empty() || field.size() > 2 || lower(field[0]) < 'a' || lower(field[0]) > 'g')
        return false;
    return field.size() == 1 || field[1] == '#' || field[1] == 'b' || field[1] == 's';
}

// Fields split at separators. A hyphen right after a bare note spelling and
// before 1 or 2 is a negative octave ("C-1", "F#-2"), not a separator.
std::vector<std::string> fieldsOf(std::string_view stem)
{
    std::vector<std::string> fields;
    std::string current;
    for (size_t i = 0; i < stem.size(); ++i)
    {
        const char c = stem[i];
        const bool negativeOctave = c == '-' && isBareNoteSpelling(current) && i + 1 < stem.size()
                                    && (stem[i + 1] == '1' || stem[i + 1] == '2')
                                    && (i + 2 >= stem.size() || !isDigit(stem[i + 2]));
        if (isAlnum(c) || c == '#' || negativeOctave || (unsigned char) c >= 0x80)
        {
            current += c;
            continue;
        }
        if (!current.empty())
            fields.push_back(std::move(current));
        current.clear();
    }
    if (!current.empty())
        fields.push_back(std::move(current));
    return fields;
}

std::vector<Token> tokensOf(std::string_view name)
{
    std::vector<Token> tokens;
    for (const std::string& field : fieldsOf(stemOf(name)))
    {
        if (std::all_of(field.begin(), field.end(), isDigit))
        {
            // Long digit runs (dates, rates) are kept as numbers out of MIDI range.
            const int value = field.size() <= 3 ? std::stoi(field) : 100000;
            tokens.push_back({ Kind::number, value, field });
            continue;
        }
        std::vector<Token> parts;
        std::vector<bool> deadEnds(field.size() + 1, false);
        if (decompose(field, 0, parts, deadEnds))
            tokens.insert(tokens.end(), parts.begin(), parts.end());
    }
    return tokens;
}

// The n-th token of one kind in every file: a column across the folder.
using ColumnKey = std::pair<Kind, int>;
using Column = std::vector<const Token*>; // one entry per file, null when absent

bool varies(const Column& column)
{
    std::set<int> values;
    for (const Token* t : column)
        if (t != nullptr)
            values.insert(t->value);
    return values.size() > 1;
}
// Numbers that count the files (1, 2, 3... or from 0), written without the
// three digits of a note number ("Kick 1" .. "Kick 24"): takes, not keys.
bool isTakeCount(const Column& column)
{
    std::set<int> values;
    for (const Token* t : column)
        if (t != nullptr)
        {
            if (t->text.size() >= 3)
                return false;
            values.insert(t->value);
        }
    if (values.empty())
        return false;
    const int low = *values.begin(), high = *values.rbegin();
    return (low == 0 || low == 1) && high - low + 1 == (int) values.size();
}
} // namespace

std::optional<int> SampleNameParser::dynamicLevel(std::string_view token)
{
    for (size_t i = 0; i < std::size(kDynamics); ++i)
        if (token.size() == kDynamics[i].size() && startsWithIgnoringCase(token, 0, kDynamics[i]))
            return (int) i + 1;
    return std::nullopt;
}

std::optional<int> SampleNameParser::noteFromToken(std::string_view token) const
{
    const auto m = matchNote(token, 0);
    if (!m || m->first != token.size())
        return std::nullopt;
    const int note = m->second - (octaves == OctaveConvention::middleCIsC4 ? 12 : 0);
    if (note < 0 || note > 127)
        return std::nullopt;
    return note;
}

std::string SampleNameParser::noteName(int note) const
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int octave = note / 12 - (octaves == OctaveConvention::middleCIsC4 ? 1 : 2);
    return names[note % 12] + std::to_string(octave);
}

std::vector<SampleNameInfo> SampleNameParser::parseFolder(const std::vector<std::string>& names) const
{
    const size_t n = names.size();
    std::vector<std::vector<Token>> tokens(n);
    std::map<ColumnKey, Column> columns;
    for (size_t f = 0; f < n; ++f)
    {
        tokens[f] = tokensOf(names[f]);
        // Note tokens whose number falls outside 0..127 in this convention are dropped.
        std::erase_if(tokens[f], [&](const Token& t) { return t.kind == Kind::note && !noteFromToken(t.text); });
        std::map<Kind, int> ordinal;
        for (const Token& t : tokens[f])
        {
            Column& column = columns[{ t.kind, ordinal[t.kind]++ }];
            column.resize(n, nullptr);
            column[f] = &t;
        }
    }
    const bool single = n == 1;
    auto first = [&](std::initializer_list<Kind> kinds, bool mustVary) -> const Column* {
        for (const auto& [key, column] : columns)
            if (std::find(kinds.begin(), kinds.end(), key.first) != kinds.end() && (!mustVary || single || varies(column)))
                return &column;
        return nullptr;
    };

    // A constant note is still every file's root (all round robins of one note).
    const Column* noteColumn = first({ Kind::note }, true);
    if (noteColumn == nullptr)
        noteColumn = first({ Kind::note }, false);
    // Constant markings say nothing about layers or order: part of the product name.
    const Column* velocityColumn = first({ Kind::velocityIndex, Kind::dynamic }, true);
    const Column* robinColumn = first({ Kind::roundRobin }, true);

    // Plain numbers in MIDI range that vary: the note when no name gives one,
    // then the velocity.
    std::vector<const Column*> numbers;
    for (const auto& [key, column] : columns)
        if (key.first == Kind::number && (single || varies(column))
            && std::all_of(column.begin(), column.end(), [](const Token* t) { return t == nullptr || t->value <= 127; }))
            numbers.push_back(&column);
    const Column* noteNumbers = nullptr;
    if (noteColumn == nullptr)
        for (auto it = numbers.begin(); it != numbers.end(); ++it)
            if (!isTakeCount(**it))
            {
                noteNumbers = *it;
                numbers.erase(it);
                break;
            }
    // A velocity number follows the note in every name ("Str_C3_2",
    // "piano_060_080"); a varying number before it is a take or track number.
    if (const Column* notes = noteColumn != nullptr ? noteColumn : noteNumbers; velocityColumn == nullptr && notes != nullptr)
        for (const Column* candidate : numbers)
        {
            bool after = true;
            for (size_t f = 0; f < n; ++f) // tokens of one file lie in one vector, in name order
                after = after && ((*candidate)[f] == nullptr || (*notes)[f] == nullptr || (*candidate)[f] > (*notes)[f]);
            if (after)
            {
                velocityColumn = candidate;
                break;
            }
        }

    std::vector<SampleNameInfo> out(n);
    for (size_t f = 0; f < n; ++f)
    {
        SampleNameInfo& info = out[f];
        if (noteColumn != nullptr && (*noteColumn)[f] != nullptr)
        {
            info.noteToken = (*noteColumn)[f]->text;
            info.note = noteFromToken(info.noteToken);
        }
        else if (noteNumbers != nullptr && (*noteNumbers)[f] != nullptr)
        {
            info.noteToken = (*noteNumbers)[f]->text;
            info.note = (*noteNumbers)[f]->value;
        }
        if (velocityColumn != nullptr && (*velocityColumn)[f] != nullptr)
        {
            info.velocityToken = (*velocityColumn)[f]->text;
            info.velocityValue = (*velocityColumn)[f]->value;
        }
        if (robinColumn != nullptr && (*robinColumn)[f] != nullptr)
        {
            info.roundRobinToken = (*robinColumn)[f]->text;
            info.roundRobin = (*robinColumn)[f]->value;
        }
    }
    return out;
}
