/*
 * Program entry: the JUCE macro below starts CEditorApp as the application.
 */
#include "app/CEditorApp.h"

START_JUCE_APPLICATION(CEditorApp)
