#pragma once

#include <cstdint>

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

// A grading scale: Basis 2 (pass/fail) or 5 (five grades) and the score thresholds.
struct Scale
{
    int Basis = 0;
    int Poor = 0;
    int Good = 0;
    int Excellent = 0;
};

struct TrainingConditions
{
    bool Skipping = false;
    bool Hints = false;
};

struct TestingConditions
{
    int TimeLimit = 0;
    int Questions = 0;
    int Attempts = 0;
    bool Skipping = false;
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
