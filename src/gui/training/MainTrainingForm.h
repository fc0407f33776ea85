#pragma once

#include "gui/catalogue/CatalogueForm.h"

// The course catalogue behind the tab "Обучение".
class MainTrainingForm : public CatalogueForm
{
    Q_OBJECT
public:
    explicit MainTrainingForm(QWidget* parent = nullptr);
    ~MainTrainingForm() override { saveBeforeDestruction(); }

protected:
    void readDetails(int courseId) override;
    void beginProcess(int courseId) override;
};
