// Reads the key=value lines that the probes and the sample application write.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct LogEntry {
    std::string event;
    std::map<std::string, std::string> values;

    bool Has(const std::string& key) const { return values.count(key) != 0; }
    std::string Text(const std::string& key) const;
    uint64_t Number(const std::string& key) const;   // decimal or 0x hex; 0 when missing
};

LogEntry ParseLogLine(const std::string& line);
std::vector<LogEntry> ParseLog(const std::string& text);   // one entry per line

// The entries of one event, in order.
std::vector<LogEntry> EntriesOf(const std::vector<LogEntry>& entries, const std::string& event);
