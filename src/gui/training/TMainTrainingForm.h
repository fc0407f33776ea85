/*
 * Catalogue tab of courses whose details panel ReadDetails fills and whose picked course
 * BeginProcess opens for training.
 */
#pragma once

#include "gui/catalogue/TCatalogueForm.h"

// The course catalogue behind the tab "Обучение".
class TMainTrainingForm : public TCatalogueForm
{
    Q_OBJECT
public:
    explicit TMainTrainingForm(QWidget* parent = nullptr);
    ~TMainTrainingForm() override { saveBeforeDestruction(); }

protected:
    void ReadDetails(int courseId) override;
    void BeginProcess(int courseId) override;
};
