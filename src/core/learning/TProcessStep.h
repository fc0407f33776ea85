#pragma once

#include <QString>
#include <cstdint>

enum TStepStatus : std::uint8_t
{
    ssReady,
    ssSkipped,
    ssCompleted
};
enum TStepType : std::uint8_t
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
enum TFillRule : std::uint8_t
{
    frNoFill,
    frBasic,
    frBool,
    fr1to5,
    fr5to1,
    fr1ofN,
    frMofN
};
enum TProcessStatus : std::uint8_t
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
QString StepTypeName(TStepType type);

// One step of a training or testing process: a page of a course or a question of a test.
struct TProcessStep
{
    TStepStatus FStatus = ssReady;
    int FContentId = 0;
    int FSectionId = 0;
    TStepType FStepType = stEmpty;
    QString FTitle;
    QString FHint;
    QString FContent;
    QString FAddon;
    QString FSolution;
    TFillRule FFillRule = frNoFill;
    double FStarted = 0.0;
    double FFinished = 0.0;
    int FResult = 0;
    int FChoice = 0;
    int FMask = 0;
    int FMaximum = 0;
    double FRate = 0.0;
    QString FAnswer;
};
