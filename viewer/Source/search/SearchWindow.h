// The viewer's search windows on Qt widgets: the search window (field with typing
// completion, type boxes, any/all choice, icon-size slider, sortable result table with
// thumbnails, count), the edit-paths window and the progress window of an index build. It
// runs the index start-up when it is first initialised.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Search.h"
#include "SearchTerms.h"

class CBasicApp;
class QCheckBox;
class QComboBox;
class QImage;
class QLabel;
class QLineEdit;
class QListWidget;
class QObject;
class QProgressBar;
class QPushButton;
class QSlider;
class QTableWidget;
class QWidget;

// Row heights and icon-column widths of the three slider positions.
constexpr int SEARCH_ROWS[3] = {18, 38, 68};
constexpr int SEARCH_ICON_COLUMNS[3] = {46, 76, 102};

class SearchWindow : public ISearchProgress
{
public:
    explicit SearchWindow(CBasicApp* app);
    ~SearchWindow() override;

    // The first call makes the windows and runs the index start-up; later calls do nothing.
    // indexFolder empty: the user's Application Support folder.
    void InitSearchWindow(const std::string& indexFolder = {});
    bool IsInitialized() const { return m_bInitialized; }
    void ShowSearchWindow();
    void HideSearchWindow();
    bool IsVisible() const;

    void buildindexandkeywords();
    void StepProgress(int percent) override;
    void PnP() override;

    // Runs a search with the field's text; a search asked for while one runs is ignored.
    long StartSearch();
    void AddNewPath();
    void ShowEditPathWindow();
    void RemoveSelectedPath();
    void ChangeSearchRowSize();
    // The completion after a key was released in the field (Qt key code).
    void KeyReleased(int key);
    void OpenResult(int row);

    // A result's thumbnail as an image (the default emitter icon when it has none).
    QImage ThumbnailImage(uint32_t thumb);

    Search m_search;
    SearchTerms m_terms;
    std::vector<SSearchReturn> m_results;
    bool m_bBusy = false;
    bool m_bIndexing = false;
    int m_nLastProgress = 0;
    int m_nProgressShown = 0; // how often the progress window appeared

    QWidget* m_pWindow = nullptr;
    QLineEdit* m_pField = nullptr;
    QPushButton* m_pSearchButton = nullptr;
    QCheckBox* m_pLv3 = nullptr;
    QCheckBox* m_pLvlElc = nullptr;
    QComboBox* m_pAndOr = nullptr;
    QSlider* m_pSlider = nullptr;
    QTableWidget* m_pList = nullptr;
    QLabel* m_pCount = nullptr;
    QWidget* m_pEditPaths = nullptr;
    QListWidget* m_pPathList = nullptr;
    QWidget* m_pProgress = nullptr;
    QProgressBar* m_pBar = nullptr;

private:
    void MakeWindows();
    void RunIndexStartUp();
    void FillPathList();
    // The window the search window belongs to: the viewer's.
    QWidget* OwnerWindow() const;

    CBasicApp* m_pApp;
    bool m_bInitialized = false;
    bool m_bPlaced = false; // the search window opened once, over the viewer
    bool m_bEdited = false; // the user changed the field's text since a key was last let go
    int m_nRowIndex = 0;
    std::unique_ptr<QObject> m_pKeyFilter;
    std::unique_ptr<QObject> m_pCloseFilter;
};
