#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console output of Google Benchmark, followed by a table of the figures that have a
// target: each one the median over the repetitions of a counter of one benchmark.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    enum Direction
    {
        AtMost,
        AtLeast,
        Context
    };
    struct Figure
    {
        std::string title;
        std::string benchmark; // the name given to RegisterBenchmark
        std::string counter;
        Direction direction;
        double target;
    };

    explicit SummaryReporter(std::vector<Figure> figures);
    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints the table; returns false when a benchmark failed (a missed target is not a failure).
    bool printSummary(std::FILE* out) const;

private:
    std::vector<Figure> m_figures;
    // benchmark name -> counter -> one value per repetition, and the median aggregate if any
    std::map<std::string, std::map<std::string, std::vector<double>>> m_values;
    std::map<std::string, std::map<std::string, double>> m_medians;
    std::vector<std::string> m_errors;
};
