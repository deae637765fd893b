#pragma once

#include "platform/Controls.h"
#include "platform/Types.h"

#include <QString>
#include <cstddef>
#include <functional>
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
    template <typename T> T& Make() {
        auto control = std::make_unique<T>(*this);
        T& reference = *control;
        m_controls.push_back(std::move(control));
        return reference;
    }

    // The control with that name, or nullptr.
    TControl* FindComponent(const QString& name) const;
    const std::vector<std::unique_ptr<TControl>>& Controls() const;

    // Controls the window needs only once it is shown or its controls are looked up: `make`
    // (which makes them with Make) runs once, at the first Show(), FindComponent(), Controls()
    // or MakeDeferredControls(), and what it makes takes the place among the window's controls,
    // in order and in stacking, that it would have taken if made now. Only for controls whose
    // making reads no file and reports no error, so that when it runs cannot be told. One
    // batch at a time.
    void DeferControls(std::function<void()> make);
    void MakeDeferredControls() const;
    // Works out now what the controls that are not hidden would work out when the window is
    // first shown (a label fits its caption), so that the showing does not have to. What
    // changes later is worked out again as it is on a shown window.
    void SettleControls() const;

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

    struct DeferredControls {
        std::function<void()> make;
        std::size_t position = 0; // where in m_controls they belong
    };

    std::unique_ptr<QWidget> m_widget;
    // Mutable: deferred controls are made when first looked up, which changes nothing a
    // caller can see.
    mutable std::vector<std::unique_ptr<TControl>> m_controls;
    mutable DeferredControls m_deferred;
    bool m_doubleBuffered = false;
    bool m_mainForm = false;
};
