#pragma once

#include <QString>
#include <cstdint>

namespace zarvic::core {

enum StepStatus : std::uint8_t
{
    ssReady,
    ssSkipped,
    ssCompleted
};
enum StepType : std::uint8_t
{
    stEmpty,
    stIntro,
    stQuestion,
    stSlide,
    stProps,
    stOutro,
    stIndicator,
    stTesting,
    stExamination,
    stConclusion
};
enum FillRule : std::uint8_t
{
    frNoFill,
    frBasic,
    frBool,
    fr1to5,
    fr5to1,
    fr1ofN,
    frMofN
};
enum ProcessStatus : std::uint8_t
{
    psNone,
    psReady,
    psRunning,
    psPlanned,
    psSkipped,
    psPaused,
    psCompleted,
    psTimedOut,
    psTerminated
};

// The name of a step type as written in the code ("stIntro").
QString stepTypeName(StepType type);

// One step of a training or testing process: a page of a course or a question of a test.
struct ProcessStep
{
    StepStatus status = ssReady;
    int contentId = 0;
    int sectionId = 0;
    StepType stepType = stEmpty;
    QString title;
    QString hint;
    QString content;
    QString addon;
    QString solution;
    FillRule fillRule = frNoFill;
    double started = 0.0;
    double finished = 0.0;
    int result = 0;
    int choice = 0;
    int mask = 0;
    int maximum = 0;
    double rate = 0.0;
    QString answer;
};

} // namespace zarvic::core
