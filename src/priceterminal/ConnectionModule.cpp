/*
 * Registers one SQLite connection under a generated name and hands out handles to it through the
 * global instance, which must be set before the factory gives a usable handle.
 */
#include "priceterminal/ConnectionModule.h"

#include <QUuid>

TSQLiteConnection *SQLiteConnection = nullptr;

TSQLiteConnection::TSQLiteConnection(QObject *parent)
    : QObject(parent), m_connectionName(QStringLiteral("Lumbrix-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(QStringLiteral("Lumbrix.db"));
}

TSQLiteConnection::~TSQLiteConnection()
{
    // Clearing the global makes later CreateConnection calls return an invalid handle instead of
    // following a dangling pointer.
    if (SQLiteConnection == this)
        SQLiteConnection = nullptr;
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase TSQLiteConnection::AureliusConnection1() const
{
    // The false keeps Qt from opening the database as a side effect of fetching the handle.
    return QSqlDatabase::database(m_connectionName, false);
}

QSqlDatabase TSQLiteConnection::CreateConnection()
{
    return SQLiteConnection ? SQLiteConnection->AureliusConnection1() : QSqlDatabase();
}

TSQLiteConnection::ConnectionFactory TSQLiteConnection::CreateFactory()
{
    return [] { return CreateConnection(); };
}

std::vector<QSqlDatabase> TSQLiteConnection::CreatePool(int APoolSize)
{
    std::vector<QSqlDatabase> pool;
    const ConnectionFactory factory = CreateFactory();
    for (int i = 0; i < APoolSize; ++i)
        pool.push_back(factory());
    return pool;
}
