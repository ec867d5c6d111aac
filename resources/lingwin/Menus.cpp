/*
 * Holds the menus and accelerator keys as plain data. BuildMenus assembles a tree of CMenuItemDef
 * for each menu resource id. MenuResource builds that map once, on its first call, and serves
 * lookups from it. MenuCommandIds flattens one menu into its command ids, and Accelerators returns
 * the key table. Items are commands (an id and a label), separators, or popups with nested items.
 * In labels, '&' marks the mnemonic letter, and the text after a tab shows the shortcut; the keys
 * themselves come only from Accelerators.
 */
#include "lingwin/Menus.h"

#include "lingwin/Commands.h"

#include <map>

namespace lingwin {

namespace {

// Cmd builds a command with no children. Sep and Pop both use id 0, so CollectIds never reports
// them.
CMenuItemDef Cmd(unsigned id, const char* text) { return {CMenuItemDef::Command, id, text, {}}; }
CMenuItemDef Sep() { return {CMenuItemDef::Separator, 0, "", {}}; }
CMenuItemDef Pop(const char* text, std::vector<CMenuItemDef> items) {
    return {CMenuItemDef::Popup, 0, text, std::move(items)};
}

// Shared by the View font popup and IDR_FONTS, so both lists run in the same order, from largest
// to smallest.
std::vector<CMenuItemDef> FontItems() {
    return {Cmd(ID_FONT_LARGEST, "О&чень крупный"), Cmd(ID_FONT_LARGE, "&Крупный"), Cmd(ID_FONT_MEDIUM, "С&редний"),
            Cmd(ID_FONT_SMALL, "&Мелкий"), Cmd(ID_FONT_SMALLEST, "Очень ме&лкий")};
}

std::vector<CMenuItemDef> ToolbarItems() {
    return {Cmd(ID_VIEW_TOOLBAR, "Стандартная панель инструментов"), Cmd(ID_VIEW_ADDRESS_BAR, "Адресная панель"),
            Sep(), Cmd(ID_TOOLBAR_CUSTOMIZE, "Настройка...")};
}

// IDR_MAINFRAME is the only entry with several top-level popups. Every other id holds exactly one
// popup with an empty title, and that popup wraps the menu's items.
std::map<unsigned, std::vector<CMenuItemDef>> BuildMenus() {
    std::map<unsigned, std::vector<CMenuItemDef>> m;
    m[IDR_MAINFRAME] = {
        Pop("&Файл", {Cmd(ID_FILE_NEW_WINDOW, "&Создать окно\tCtrl+N"), Cmd(ID_FILE_OPEN_PAGE, "&Открыть...\tCtrl+O"),
                      Cmd(ID_FILE_SAVE_SOURCE, "Сохранить &исходную страницу как...\tCtrl+S"),
                      Cmd(ID_FILE_SAVE_TRANSLATED, "Сохранить &переведенную страницу как..."), Sep(),
                      Cmd(ID_FILE_PRINT_SETUP, "&Настройка печати..."),
                      Cmd(ID_FILE_PRINT_SOURCE, "П&ечать исходной страницы...\tCtrl+P"),
                      Cmd(ID_FILE_PRINT_TRANSLATED, "Пе&чать переведенной страницы..."), Sep(),
                      Cmd(ID_FILE_SHORTCUT, "Создать &ярлык"), Cmd(ID_FILE_PROPERTIES, "Сво&йства..."),
                      Cmd(ID_FILE_WORK_OFFLINE, "&Работать автономно "), Sep(), Cmd(ID_APP_EXIT, "&Закрыть")}),
        Pop("&Правка", {Cmd(ID_EDIT_CUT, "&Удалить\tCtrl+X"), Cmd(ID_EDIT_COPY, "&Копировать\tCtrl+C"),
                        Cmd(ID_EDIT_PASTE, "&Вставить\tCtrl+V"), Sep(), Cmd(ID_EDIT_SELECT_ALL, "Выделить вс&е\tCtrl+A"),
                        Sep(), Cmd(ID_EDIT_FIND_SOURCE, "&Найти на исходной странице...\tCtrl+F"),
                        Cmd(ID_EDIT_FIND_TRANSLATED, "Найти на &переведенной странице...")}),
        Pop("&Вид", {Pop("&Панели инструментов", {Cmd(ID_VIEW_TOOLBARS_DUMMY, "IDR_TOOLBARS_DUMMY")}),
                     Cmd(ID_VIEW_STATUS_BAR, "С&трока состояния"), Sep(),
                     Pop("П&ереход", {Cmd(ID_GO_BACK, "&Назад"), Cmd(ID_GO_FORWARD, "Впере&д"), Sep(),
                                      Cmd(ID_GO_HOME, "Начальная ст&раница"), Cmd(ID_GO_SEARCH, "&Поиск в Web...")}),
                     Cmd(ID_GO_STOP, "&Стоп"), Cmd(ID_GO_REFRESH, "&Обновить\tF5"), Sep(),
                     Pop("&Шрифт", FontItems())}),
        Pop("&Избранное", {Cmd(ID_FAVORITES_ADD, "&Добавить в папку..."),
                           Cmd(ID_FAVORITES_ORGANIZE, "&Открыть папку..."), Sep(),
                           Cmd(ID_FAVORITES_DUMMY, "ID_FAVORITS_DUMMY")}),
        Pop("Пере&вод", {Cmd(ID_TRANSLATE_PAGE, "&Перевести страницу\tF9"),
                         Cmd(ID_AUTO_TRANSLATE, "&Автоматический перевод\tF12"), Sep(),
                         Cmd(ID_DIRECTION_DIALOG, "&Изменить направление и тематику..."),
                         Pop("&Направление", {Cmd(ID_DIRECTION_DUMMY, "IDR_DIRECTION_DUMMY")}),
                         Cmd(ID_SELECT_TEMPLATE, "Выбрать те&матику..."),
                         Pop("&Тематика", {Cmd(ID_TEMPLATE_DUMMY, "TPL")}),
                         Cmd(ID_EDIT_TEMPLATES, "Ре&дактировать шаблоны тематик..."),
                         Cmd(ID_SAVE_AS_TEMPLATE, "Сохранить как &шаблон..."), Sep(),
                         Cmd(ID_DICTIONARY_ENTRY, "&Словарная статья...\tF8"),
                         Cmd(ID_RESERVE_WORD, "&Зарезервировать...\tCtrl+F8"),
                         Cmd(ID_RESERVED_WORDS, "&Зарезервированные слова..."),
                         Cmd(ID_UNKNOWN_WORDS, "&Незнакомые слова...\tAlt+F8"),
                         Cmd(ID_DICTIONARIES, "С&ловари..."),
                         Cmd(ID_ALL_DICTIONARIES, "&Все словари системы перевода..."),
                         Cmd(ID_FONT_SUBSTITUTION, "&Замена шрифтов...")}),
        Pop("&Сервис", {Cmd(ID_OPTIONS, "&Параметры..."), Cmd(ID_INTERNET_OPTIONS, "Свойства &Интернета...")}),
        Pop("&Справка", {Cmd(ID_HELP_INDEX, "&Содержание\tF1"),
                         Pop("&World Wide Web", {Cmd(ID_WEBLINKS_DUMMY, "WWW_DUMMY")}), Sep(),
                         Cmd(ID_APP_ABOUT, "&О программе Lingwin...")}),
    };
    // Repeats Cut, Copy and Paste with the same ids as the Edit menu, but the labels carry no
    // shortcut text after a tab.
    m[IDR_CONTEXT] = {Pop("", {Cmd(ID_EDIT_CUT, "&Удалить"), Cmd(ID_EDIT_COPY, "&Копировать"),
                               Cmd(ID_EDIT_PASTE, "&Вставить")})};
    m[IDR_TOOLBARS] = {Pop("", ToolbarItems())};
    m[IDR_HISTORY] = {Pop("", {Cmd(ID_HISTORY_BACK_FIRST, "BACK"), Cmd(ID_HISTORY_FORWARD_FIRST, "FWD")})};
    // Same three commands and separator as the main Favorites popup. IDR_FAVORITES_HEAD stops
    // before the ID_FAVORITES_DUMMY item.
    m[IDR_FAVORITES] = {Pop("", {Cmd(ID_FAVORITES_ADD, "&Добавить в папку..."),
                                 Cmd(ID_FAVORITES_ORGANIZE, "&Открыть папку..."), Sep(),
                                 Cmd(ID_FAVORITES_DUMMY, "ID_FAVORITS_DUMMY")})};
    m[IDR_FAVORITES_HEAD] = {Pop("", {Cmd(ID_FAVORITES_ADD, "&Добавить в папку..."),
                                      Cmd(ID_FAVORITES_ORGANIZE, "&Открыть папку..."), Sep()})};
    m[IDR_FONTS] = {Pop("", FontItems())};
    m[IDR_TEMPLATES] = {Pop("", {Cmd(ID_TEMPLATE_DUMMY, "TPL")})};
    m[IDR_DIRECTIONS] = {Pop("", {Cmd(ID_DIRECTION_DUMMY, "IDR_DIRECTION_DUMMY")})};
    return m;
}

// Walks the tree depth-first in menu order, so commands inside nested popups follow their parent's
// earlier items. Duplicates are kept, and an empty list adds nothing.
void CollectIds(const std::vector<CMenuItemDef>& items, std::vector<unsigned>& out) {
    for (const CMenuItemDef& item : items) {
        if (item.kind == CMenuItemDef::Command)
            out.push_back(item.id);
        CollectIds(item.items, out);
    }
}

} // namespace

// The function-local statics are built once, on the first call, and live for the whole program, so
// the returned references never dangle. An unknown id returns the empty vector rather than
// failing.
const std::vector<CMenuItemDef>& MenuResource(unsigned id) {
    static const auto menus = BuildMenus();
    static const std::vector<CMenuItemDef> none;
    auto it = menus.find(id);
    return it == menus.end() ? none : it->second;
}

const std::vector<CAccelDef>& Accelerators() {
    // One command may appear with several keys, for example Cut with both Ctrl+X and Shift+Del.
    // ID_NEXT_PANE and ID_PREV_PANE get keys here but appear in none of the menus above.
    static const std::vector<CAccelDef> table = {
        {ID_FILE_NEW_WINDOW, "Ctrl+N"}, {ID_FILE_OPEN_PAGE, "Ctrl+O"},   {ID_FILE_SAVE_SOURCE, "Ctrl+S"},
        {ID_FILE_PRINT_SOURCE, "Ctrl+P"}, {ID_EDIT_CUT, "Ctrl+X"},      {ID_EDIT_CUT, "Shift+Del"},
        {ID_EDIT_COPY, "Ctrl+C"},       {ID_EDIT_COPY, "Ctrl+Ins"},      {ID_EDIT_PASTE, "Ctrl+V"},
        {ID_EDIT_PASTE, "Shift+Ins"},   {ID_EDIT_FIND_SOURCE, "Ctrl+F"}, {ID_GO_REFRESH, "F5"},
        {ID_TRANSLATE_PAGE, "F9"},      {ID_DICTIONARY_ENTRY, "F8"},     {ID_UNKNOWN_WORDS, "Alt+F8"},
        {ID_AUTO_TRANSLATE, "F12"},     {ID_HELP_INDEX, "F1"},           {ID_NEXT_PANE, "F6"},
        {ID_PREV_PANE, "Shift+F6"},     {ID_RESERVE_WORD, "Ctrl+F8"},
        // The pages' history is the source pane's, whichever pane has the
        // keyboard: left to a pane, the keys would move that pane alone.
        {ID_GO_BACK, "Alt+Left"},       {ID_GO_FORWARD, "Alt+Right"},
    };
    return table;
}

// For example, IDR_CONTEXT gives {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}. An unknown id gives
// an empty vector.
std::vector<unsigned> MenuCommandIds(unsigned menuId) {
    std::vector<unsigned> ids;
    CollectIds(MenuResource(menuId), ids);
    return ids;
}

} // namespace lingwin
