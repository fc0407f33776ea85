#pragma once

#include "gui/catalogue/CatalogueForm.h"

// The test catalogue behind the tab "Тестирование".
class MainTestingForm : public CatalogueForm
{
    Q_OBJECT
public:
    explicit MainTestingForm(QWidget* parent = nullptr);
    ~MainTestingForm() override { saveBeforeDestruction(); }
    QPushButton* PrintButton() const { return m_print; }

protected:
    void ReadDetails(int testId) override;
    void BeginProcess(int testId) override;

private:
    QPushButton* m_print;
};
