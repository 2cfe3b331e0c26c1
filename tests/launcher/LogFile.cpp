// Reads the key=value lines that the probes and the sample application write.
#include "LogFile.h"

#include <sstream>

std::string LogEntry::Text(const std::string& key) const
{
    auto found = values.find(key);
    // A missing key gives the same empty string as a key whose value is empty; Has tells the two
    // apart.
    return found == values.end() ? std::string() : found->second;
}

uint64_t LogEntry::Number(const std::string& key) const
{
    std::string text = Text(key);
    // Base 0 makes stoull accept decimal, 0x hex and leading-zero octal, so "0x10009" and "65545"
    // give the same number. A text that is not a number throws std::invalid_argument.
    return text.empty() ? 0 : std::stoull(text, nullptr, 0);
}

LogEntry ParseLogLine(const std::string& line)
{
    LogEntry entry;
    std::istringstream words(line);
    // The first whitespace-separated word is the event. For example, "window index=0 width=600"
    // gives the event "window" with index mapped to "0" and width mapped to "600".
    words >> entry.event;
    std::string word;
    while (words >> word) {
        // Words without '=' are dropped. The split is at the first '=', so "a=b=c" maps a to
        // "b=c", and a repeated key keeps its last value.
        size_t equals = word.find('=');
        if (equals != std::string::npos)
            entry.values[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return entry;
}

std::vector<LogEntry> ParseLog(const std::string& text)
{
    std::vector<LogEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Drops the '\r' of CRLF line ends so that values do not end in it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines make no entry.
        if (!line.empty())
            entries.push_back(ParseLogLine(line));
    }
    return entries;
}

std::vector<LogEntry> EntriesOf(const std::vector<LogEntry>& entries, const std::string& event)
{
    std::vector<LogEntry> found;
    for (const LogEntry& entry : entries)
        if (entry.event == event)
            found.push_back(entry);
    return found;
}
