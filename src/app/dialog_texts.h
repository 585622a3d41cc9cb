#pragma once
// The words of the window's smaller dialogs: the comment, the port settings,
// the run details and the download progress. The words of their buttons that
// other dialogs share are in app_texts.h.
namespace dialogtext
{

// The comment dialog.
inline constexpr char kCommentTitle[] = "Vložení komentáře";
inline constexpr char kRunCaption[] = "Volba záznamu:";
// The list's prompt while no run is chosen, and the box after saving none.
inline constexpr char kChooseRun[] = "Vyberte záznam";
inline constexpr char kChooseRunSentence[] = "Vyberte záznam.";
inline constexpr char kDateCaption[] = "Datum záznamu:";
inline constexpr char kStartCaption[] = "Start záznamu:";
inline constexpr char kCommentCaption[] = "Komentář:";
// The date and the start while no run is chosen.
inline constexpr char kNoValue[] = "nezvolen";
// The memo's placeholders: before a run is chosen, and for a run without one.
inline constexpr char kNoRecordPlaceholder[] = "Zaznam nebyl vložen";
inline constexpr char kNoCommentPlaceholder[] = "Komentář nebyl vložen";

// The port settings dialog, its captions in the order of its rows.
inline constexpr char kPortSettingsTitle[] = "Nastavení komunikace";
inline constexpr char kPortCaption[] = "Číslo portu COM:";
inline constexpr char kSpeedCaption[] = "Bity za sekundu:";
inline constexpr char kDataBitsCaption[] = "Datové bity:";
inline constexpr char kParityCaption[] = "Parita:";
inline constexpr char kStopBitsCaption[] = "Stop-bit:";
inline constexpr char kDeviceCaption[] = "Zařízení:";
inline constexpr char kRestoreDefaults[] = "Obnovit výchozí";

// The run details.
inline constexpr char kSplitsCaption[] = "Úseky po kilometrech";

// The download progress. %1 the records received, %2 the records announced.
inline constexpr char kDownloadTitle[] = "Stahování dat";
inline constexpr char kReceived[] = "Přijato %1 z %2 záznamů";

} // namespace dialogtext
