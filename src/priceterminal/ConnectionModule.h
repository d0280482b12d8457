#pragma once
// Quelvar's local database module: one SQLite connection to "Lumbrix.db", set up at start and never
// opened (nothing in the program uses it).
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

class TSQLiteConnection : public QObject
{
    Q_OBJECT
public:
    explicit TSQLiteConnection(QObject *parent = nullptr);
    ~TSQLiteConnection() override;

    // The connection component: driver SQLite, "Database=Lumbrix.db", "EnableForeignKeys=False".
    QSqlDatabase AureliusConnection1() const;
    QString driverName() const { return QStringLiteral("SQLite"); }
    QStringList params() const { return {QStringLiteral("Database=Lumbrix.db"), QStringLiteral("EnableForeignKeys=False")}; }

    using ConnectionFactory = std::function<QSqlDatabase()>;
    // The connection of the global instance.
    static QSqlDatabase CreateConnection();
    static ConnectionFactory CreateFactory();
    // APoolSize connections, each made by the factory.
    static std::vector<QSqlDatabase> CreatePool(int APoolSize);

private:
    QString m_connectionName;
};

extern TSQLiteConnection *SQLiteConnection;
