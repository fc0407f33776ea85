/*
 * Declares the test catalogue form, which overrides the CatalogueForm hooks for reading details
 * and starting a test and exposes its print button.
 */
#pragma once

#include "gui/catalogue/CatalogueForm.h"

namespace zarvic::gui {

// The test catalogue behind the tab "Тестирование".
class MainTestingForm : public CatalogueForm
{
    Q_OBJECT
public:
    explicit MainTestingForm(QWidget* parent = nullptr);
    ~MainTestingForm() override { saveBeforeDestruction(); }
    QPushButton* printButton() const { return m_print; }

protected:
    void readDetails(int testId) override;
    void beginProcess(int testId) override;

private:
    QPushButton* m_print;
};

} // namespace zarvic::gui
