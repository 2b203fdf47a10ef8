#pragma once
// Edits, combo boxes, check boxes, radio buttons and group boxes.

#include <functional>
#include <string>
#include <vector>

#include "Controls.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TCustomEdit : public TWinControl {
    PLATFORM_CLASS(TCustomEdit)
public:
    virtual std::string Text() const;
    // Runs OnChange only when the text really changes, also when code sets it.
    void SetText(const std::string& text);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase c);
    int MaxLength() const;
    void SetMaxLength(int length);
    void SelectAll();
    // Shows this character for every one typed; 0 shows the text.
    void SetPasswordChar(char c);
    // The selection, counted in characters.
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int start);
    void SetSelLength(int length);

    TNotifyEvent OnChange;

protected:
    TCustomEdit(TComponent* owner, QWidget* widget);
    void Changed();

private:
    TEditCharCase charCase_ = ecNormal;
    std::string lastText_;
};

class TEdit : public TCustomEdit {
    PLATFORM_CLASS(TEdit)
public:
    explicit TEdit(TComponent* owner);
};


enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TWinControl {
    PLATFORM_CLASS(TComboBox)
public:
    explicit TComboBox(TComponent* owner);
    // Made in its style at once: a list-only box never makes the editor it would throw away.
    TComboBox(TComponent* owner, TComboBoxStyle style);

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style);
    // A list that only offers its items (no free text).
    bool LimitedToItems() const { return style_ != csDropDown && style_ != csSimple; }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);

    int ItemCount() const { return int(items_.size()); }
    const std::vector<std::string>& Items() const { return items_; }
    std::string Item(int index) const;
    void AddItem(const std::string& text);
    // All the items at once, in place of those there were.
    void SetItems(const std::vector<std::string>& items);
    void ClearItems();
    int IndexOf(const std::string& text) const;

    // -1 when no item is chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The chosen item's text for a limited list (empty when none), else the edit's text.
    std::string Text() const;
    void SetText(const std::string& text);

    TNotifyEvent OnChange;
    // An owner-drawn item shows what this handler puts into shown (the item's text by default).
    std::function<void(TComboBox* control, int index, std::string& shown)> OnDrawItem;

private:
    void Refill();
    TComboBoxStyle style_ = csDropDown;
    bool sorted_ = false;
    std::vector<std::string> items_;
    bool filling_ = false;
};

class TButtonControl : public TWinControl {
    PLATFORM_CLASS(TButtonControl)
public:
    bool Checked() const { return checked_; }
    // Setting it in code runs OnClick as a user's click would, as the original does.
    virtual void SetChecked(bool checked) = 0;

protected:
    TButtonControl(TComponent* owner, QWidget* widget) : TWinControl(owner, widget) {}
    bool checked_ = false;
};

class TCheckBox : public TButtonControl {
    PLATFORM_CLASS(TCheckBox)
public:
    explicit TCheckBox(TComponent* owner);
    void SetChecked(bool checked) override;

protected:
    void CaptionChanged() override;
};

// Radio buttons of one parent form a group; the group may end with none checked.
class TRadioButton : public TButtonControl {
    PLATFORM_CLASS(TRadioButton)
public:
    explicit TRadioButton(TComponent* owner);
    void SetChecked(bool checked) override;

protected:
    void CaptionChanged() override;

private:
    void TurnSiblingsOff();
};

class TGroupBox : public TWinControl {
    PLATFORM_CLASS(TGroupBox)
public:
    explicit TGroupBox(TComponent* owner);

protected:
    void CaptionChanged() override;
};
