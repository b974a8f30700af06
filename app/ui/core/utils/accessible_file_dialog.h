#pragma once

class QObject;

// Qt Quick's own file dialog, shown where the desktop offers no chooser of its own (no portal
// or GTK platform theme), as assistive technology sees it. Qt leaves its entries unnamed (the
// file name is a label inside) and names its filter box by the filter alone; this names each
// entry by its file, the folder bar by the folder (its up button and path field too) and the
// filter box as the filter. Its labels ("Filter") take their Chinese from the app's catalogue.
// Nothing happens for any other popup.
void nameFileDialogParts(QObject *popup);
