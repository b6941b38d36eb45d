#pragma once
// The status line's model: what it says as a text key of the interface's tables
// with the values that fill the text's placeholders, and the language it was
// said in. The label shows the rendering; a language switch decides from the
// model what the line says next.

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/texts/texts.hpp"

namespace lumarix {

class StatusText {
  public:
    // Nothing: renders as an empty text.
    StatusText() = default;
    // The text of `key` in `table` and `lang`, its placeholders filled with `values`.
    static StatusText of(const LanguageTable& table, std::string key, std::string lang,
                         QStringList values = {});
    // A text fixed in code, the same in every language.
    static StatusText fixed(QString text);

    QString render() const;
    const std::string& key() const { return key_; }
    const QStringList& values() const { return values_; }
    const std::string& lang() const { return lang_; }

  private:
    const LanguageTable* table_ = nullptr;
    std::string key_;
    std::string lang_;
    QStringList values_;
    QString fixed_;
};

class StatusLine {
  public:
    using Observer = std::function<void(const QString& shown)>;

    // Says `text`; every observer is then called with its rendering, in the
    // order they were attached.
    void say(StatusText text);
    const StatusText& said() const { return said_; }
    // What the line shows.
    const QString& get() const { return shown_; }
    void observe(Observer observer);

    // After the interface switched to `lang`. A line whose text holds "Ready",
    // "Готово" or "Load" (exactly as written, anywhere in it) gives way to the
    // ready message of `lang`; any other line stays as it was said.
    void language_switched(const std::string& lang);

  private:
    StatusText said_;
    QString shown_;
    std::vector<Observer> observers_;
};

}  // namespace lumarix
