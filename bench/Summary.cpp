/*
 * Gathers each benchmark's counters as Google Benchmark reports its runs and, once all have run,
 * prints one line per figure with its median value and, for a target, whether it was met. Values
 * are kept by benchmark function name and counter name, both per repetition and as the median
 * aggregate when the library reports one.
 */
#include "Summary.h"

#include <algorithm>
#include <cstdio>

SummaryReporter::SummaryReporter(std::vector<Figure> figures)
    : benchmark::ConsoleReporter(OO_Tabular), m_figures(std::move(figures))
{
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const std::string& name = run.run_name.function_name;
        // A run that failed keeps only its message and contributes no values.
        if (run.error_occurred) {
            m_errors.push_back(name + ": " + run.error_message);
            continue;
        }
        // Other aggregates, such as the mean, are ignored.
        for (const auto& [counter, value] : run.counters) {
            if (run.run_type == Run::RT_Iteration)
                m_values[name][counter].push_back(value.value);
            else if (run.aggregate_name == "median")
                m_medians[name][counter] = value.value;
        }
    }
}

bool SummaryReporter::printSummary(std::FILE* out) const
{
    std::fprintf(out, "\n%-58s %10s  %-10s %s\n", "figure (median)", "measured", "target", "");
    for (const Figure& f : m_figures) {
        double value = 0;
        bool found = false;
        if (const auto b = m_medians.find(f.benchmark); b != m_medians.end()) {
            if (const auto c = b->second.find(f.counter); c != b->second.end()) {
                value = c->second;
                found = true;
            }
        }
        // Without a median aggregate the median is taken from the repetitions: 3, 1, 2 gives 2,
        // and 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
        if (!found) {
            if (const auto b = m_values.find(f.benchmark); b != m_values.end()) {
                if (const auto c = b->second.find(f.counter);
                    c != b->second.end() && !c->second.empty()) {
                    std::vector<double> v = c->second;
                    std::sort(v.begin(), v.end());
                    const size_t n = v.size();
                    value = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
                    found = true;
                }
            }
        }
        if (!found)
            continue; // filtered out or not run in this mode
        // Context figures print their value with an empty target and verdict.
        char target[32] = "";
        const char* verdict = "";
        if (f.direction == AtMost) {
            std::snprintf(target, sizeof target, "<= %g", f.target);
            verdict = value <= f.target ? "met" : "MISSED";
        } else if (f.direction == AtLeast) {
            std::snprintf(target, sizeof target, ">= %g", f.target);
            verdict = value >= f.target ? "met" : "MISSED";
        }
        std::fprintf(out, "%-58s %10.3f  %-10s %s\n", f.title.c_str(), value, target, verdict);
    }
    for (const std::string& e : m_errors)
        std::fprintf(out, "FAILED %s\n", e.c_str());
    // Only failed runs make this false.
    return m_errors.empty();
}
