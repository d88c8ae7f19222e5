#pragma once

#include <QString>
#include <QStringList>

class QLabel;

namespace quillet::app {

// The logo slideshow of the "Registros" page: the JPEG pictures of the folder "imagens", one
// more at every housekeeping tick, round and round.
class Slideshow {
public:
    explicit Slideshow(QLabel* picture) : m_picture(picture) {}

    // The full paths of the files of `folder` whose extension, in capitals, is ".JPG" or
    // ".JPEG", by name. A missing folder gives an empty list. The next picture is the first.
    void load(const QString& folder);
    // Shows the picture at the tag's index (cleared when the file has gone) and moves the tag on;
    // with an empty list the picture stays as it is.
    void tick();

    [[nodiscard]] const QStringList& files() const { return m_files; }
    // The index of the next picture.
    [[nodiscard]] int tag() const { return m_tag; }
    // The file shown now; empty when none.
    [[nodiscard]] const QString& current() const { return m_current; }

private:
    QLabel* m_picture;
    QStringList m_files;
    int m_tag = 0;
    QString m_current;
};

} // namespace quillet::app
