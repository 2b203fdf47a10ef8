#pragma once
// The labelled edit, the radio group and the bevel.

#include "StdCtrls.h"

// An edit with its caption in a label above it.
class TLabeledEdit : public TCustomEdit {
    PLATFORM_CLASS(TLabeledEdit)
public:
    explicit TLabeledEdit(TComponent* owner);
    TLabel* EditLabel() const { return label_; }
    void SetParent(TWinControl* parent) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;

protected:
    void BoundsChanged() override { PlaceLabel(); }

private:
    void PlaceLabel();
    TLabel* label_;
};

class TRadioGroup : public TWinControl {
    PLATFORM_CLASS(TRadioGroup)
public:
    explicit TRadioGroup(TComponent* owner);

    int ItemCount() const { return int(items_.size()); }
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(const std::vector<std::string>& items);
    int Columns() const { return columns_; }
    void SetColumns(int columns);
    // -1 when none is chosen; setting it in code runs OnClick, as the original does.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    std::string ItemText() const;

protected:
    void CaptionChanged() override;
    // The items share the group's new size out.
    void BoundsChanged() override { Arrange(); }

private:
    void Rebuild();
    void Arrange();
    std::vector<std::string> items_;
    int columns_ = 1;
    int itemIndex_ = -1;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };

class TBevel : public TControl {
    PLATFORM_CLASS(TBevel)
public:
    explicit TBevel(TComponent* owner);
    void SetShape(TBevelShape shape);
};
