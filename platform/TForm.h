#pragma once

#include "platform/Controls.h"
#include "platform/Types.h"

#include <QString>
#include <memory>
#include <vector>

class QWidget;

// A top-level window with a fixed client area. It owns the controls made on it.
class TForm : public TObject {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Makes a control of kind T on this window; the window owns it.
    template <typename T>
    T& Make() {
        auto control = std::make_unique<T>(*this);
        T& reference = *control;
        m_controls.push_back(std::move(control));
        return reference;
    }

    // The control with that name, or nullptr.
    TControl* FindComponent(const QString& name) const;
    const std::vector<std::unique_ptr<TControl>>& Controls() const { return m_controls; }

    QString Caption() const;
    void SetCaption(const QString& caption);
    // Fixes the client area at this size; the window cannot be resized.
    void SetClientSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetColor(const TColor& color);
    void SetFont(const TFont& font);
    // Title-bar buttons: system menu and minimise only.
    void SetMinimizeOnlyBorderIcons();
    // Drawing goes through an off-screen buffer (always so here; kept for the windows' setup).
    void SetDoubleBuffered(bool doubleBuffered) { m_doubleBuffered = doubleBuffered; }
    bool DoubleBuffered() const { return m_doubleBuffered; }
    // The main window's closing ends the event loop.
    void SetMainForm(bool mainForm) { m_mainForm = mainForm; }

    // Shows the window in the middle of the screen, or at its top left where the window is
    // larger than the screen (OnShow runs), and activates it.
    void Show();
    void Hide();
    // Closes the window as its close button does: OnClose runs and decides whether it hides.
    void Close();
    bool Visible() const;

    // Re-links the tab chain of the controls by their tab order.
    void UpdateTabOrder();

    TNotifyEvent OnShow;
    TCloseEvent OnClose;

    // The window's widget and its client area; for the GUI layer itself.
    QWidget* widget() const;
    QWidget* clientArea() const;

private:
    friend class FormWidget;

    std::unique_ptr<QWidget> m_widget;
    std::vector<std::unique_ptr<TControl>> m_controls;
    bool m_doubleBuffered = false;
    bool m_mainForm = false;
};
