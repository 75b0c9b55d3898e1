/*
 * Gives the card painter's shared values their starting state: all card parts shown, images-only
 * off. The topics window overwrites the switches from its settings.
 */
#include "gui/Painters.h"

bool TopicPainter::ShowOnlyImages = false;
bool TopicPainter::ShowDescription = true;
bool TopicPainter::ShowAuthor = true;
bool TopicPainter::ShowDate = true;
bool TopicPainter::ShowStatus = true;
bool TopicPainter::ShowType = true;
bool TopicPainter::ShowStage = true;
bool TopicPainter::ShowPriority = true;
bool TopicPainter::ShowLabels = true;
bool TopicPainter::grayBackground = false;
std::wstring TopicPainter::noTopicsText;
