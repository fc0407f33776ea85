#pragma once

#include "gui/catalogue/CatalogueForm.h"

namespace zarvic::gui {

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

} // namespace zarvic::gui
