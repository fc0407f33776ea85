#pragma once

#include <cstdint>

namespace zarvic::core {

// The kind of examination of the content.
enum ExamType : std::uint8_t
{
    etNone,
    etVerbal,
    etTest,
    etCourse
};

// A grade on the content's scale.
enum GradeType : std::uint8_t
{
    gtNone,
    gtNotPassed,
    gtPassed,
    gtPoor,
    gtWeak,
    gtGood,
    gtExcellent
};

// A grading scale: basis 2 (pass/fail) or 5 (five grades) and the score thresholds.
struct Scale
{
    int basis = 0;
    int poor = 0;
    int good = 0;
    int excellent = 0;
};

struct TrainingConditions
{
    bool skipping = false;
    bool hints = false;
};

struct TestingConditions
{
    int timeLimit = 0;
    int questions = 0;
    int attempts = 0;
    bool skipping = false;
    bool Random = false;
};

// Node kinds of the content trees.
enum NodeTag : int
{
    tagFolder = 0,       // course/test folder, library category, question, act item
    tagItem = 1,         // course, test, document; act reference of a question
    tagActReference = 7, // act reference of a theme's act list
    tagTheme = 100,      // theme of a course, section of a test
    tagThemeIntro = 101,
    tagThemeQuestions = 102,
    tagThemeActs = 103,
    tagThemeOutro = 104,
    tagQuestion = 105, // question inside a course or test
};

} // namespace zarvic::core
