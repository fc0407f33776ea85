#pragma once

#include <QString>
#include <cstdint>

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
    StepStatus FStatus = ssReady;
    int FContentId = 0;
    int FSectionId = 0;
    StepType FStepType = stEmpty;
    QString FTitle;
    QString FHint;
    QString FContent;
    QString FAddon;
    QString FSolution;
    FillRule FFillRule = frNoFill;
    double FStarted = 0.0;
    double FFinished = 0.0;
    int FResult = 0;
    int FChoice = 0;
    int FMask = 0;
    int FMaximum = 0;
    double FRate = 0.0;
    QString FAnswer;
};
