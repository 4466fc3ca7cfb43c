#pragma once

#include "masterdata/masterdatalist.h"

class QAction;
class QMenu;
class QTreeWidget;

// The product list: at most 50 products by code, of the class chosen in the
// tree on the left (with every class below it) or of the last search.
class TfrmZlSp : public MasterDataList
{
    Q_OBJECT

public:
    explicit TfrmZlSp(QWidget *parent = nullptr);

    QTreeWidget *tvClass = nullptr;
    QMenu *pMenu = nullptr;
    QAction *N20 = nullptr; // 刷新当前类别
    QAction *N16 = nullptr; // 新增同级类别
    QAction *N18 = nullptr; // 新增下级类别
    QAction *N19 = nullptr; // 修改商品类别
    QAction *N17 = nullptr; // 删除商品类别

    static constexpr int RowLimit = 50;

public slots:
    void tvClassChange();
    // Reads the class tree again; the root is selected, so every product shows.
    void reloadClasses();

protected:
    void firstLoad() override;
    void showEverything() override { reloadClasses(); }

private:
    bool m_fillingTree = false;
};
