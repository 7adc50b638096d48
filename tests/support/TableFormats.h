#pragma once
// A whole report table as csv or json in one call: the oracle that zarv-report's streamed
// output is compared with.
#include <string>
#include <vector>

struct ReportTable {
    std::string caption;                        // UTF-8
    std::vector<std::string> columns;           // ASCII
    std::vector<std::vector<std::string>> rows; // log bytes
};

std::string toCsv(const ReportTable &table);
std::string toJson(const ReportTable &table);
