/*
 * Declares the test catalogue form built on TCatalogueForm, with overrides for reading details and
 * starting a test, and exposes its print button.
 */
#pragma once

#include "gui/catalogue/TCatalogueForm.h"

// The test catalogue behind the tab "Тестирование".
class TMainTestingForm : public TCatalogueForm
{
    Q_OBJECT
public:
    explicit TMainTestingForm(QWidget* parent = nullptr);
    ~TMainTestingForm() override { saveBeforeDestruction(); }
    QPushButton* PrintButton() const { return m_print; }

protected:
    void ReadDetails(int testId) override;
    void BeginProcess(int testId) override;

private:
    QPushButton* m_print;
};
