# Keeps the logic library free of windows: fails the configure step when one of its files includes
# a header of Qt's widget, web-view or multimedia modules. The link keeps the rest (the logic
# library does not link those modules), but Qt's include root would still find <QtWidgets/...>.
set(CORVANE_WIDGET_HEADER_REGEX
    "#[ \t]*include[ \t]*[<\"](Qt(Widgets|WebEngine[A-Za-z]*|Multimedia[A-Za-z]*|Concurrent)/|Q(Widget|MainWindow|Dialog|MessageBox|InputDialog|FileDialog|Application|Label|PushButton|ToolButton|CheckBox|RadioButton|ComboBox|LineEdit|TextEdit|PlainTextEdit|SpinBox|Slider|ProgressBar|GroupBox|TabWidget|StackedWidget|ScrollArea|Frame|Splitter|Layout|BoxLayout|HBoxLayout|VBoxLayout|GridLayout|FormLayout|Menu|MenuBar|ToolBar|StatusBar|Action|Shortcut|Style|HeaderView|AbstractItemView|TreeView|TreeWidget|TableView|TableWidget|ListView|ListWidget|Completer|SystemTrayIcon|WebEngine[A-Za-z]*|Media[A-Za-z]*|Video[A-Za-z]*|Audio[A-Za-z]*)[>.\"])")

function(corvane_check_logic_includes)
    set(offenders)
    foreach(file IN LISTS ARGN)
        file(STRINGS ${file} hits REGEX "${CORVANE_WIDGET_HEADER_REGEX}")
        if(hits)
            file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
            list(GET hits 0 first)
            list(APPEND offenders "  ${rel}: ${first}")
        endif()
    endforeach()
    if(offenders)
        list(JOIN offenders "\n" text)
        message(FATAL_ERROR "The logic library may not include widget, web-view or multimedia headers; "
                            "move the code to the GUI side or list the file in GUI_SOURCES:\n${text}")
    endif()
endfunction()
