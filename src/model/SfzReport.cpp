/*
 * Keeps report entries in the order they were added, drops any repeat of the same where and text,
 * and renders each entry as one line.
 */
#include "model/SfzReport.h"

void SfzReport::add(const std::string& where, const std::string& text)
{
    if (seen.emplace(where, text).second)
        list.push_back({ where, text });
}

std::string SfzReport::format() const
{
    std::string out;
    for (const Entry& e : list)
        out += (e.where.empty() ? std::string() : e.where + ": ") + e.text + "\n";
    return out;
}
