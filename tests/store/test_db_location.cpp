// Server addresses: a password typed into one is never shown back.
#include "store/DbLocation.h"

#include <gtest/gtest.h>

TEST(DbLocation, PasswordIsMaskedInEveryRefusal) {
    const char* addresses[] = {
        "postgresql://anna:Geheim99@localhost:5432/geo",    // valid but with a password
        "postgresql://anna:Geheim99@localhost:54x2/geo",    // and an invalid port
        "postgres://anna:Geheim99@[::1/geo",                // invalid host
        "postgresql://anna:Ge@heim99@localhost/geo",        // an @ in the password
        "postgresql://anna@localhost/geo?password=Geheim99" // as a parameter
    };
    for (const char* address : addresses) {
        CDbLocation location;
        QString error;
        EXPECT_FALSE(CDbLocation::Parse(QString::fromUtf8(address), &location, &error));
        EXPECT_FALSE(error.contains("heim99")) << error.toStdString();
        EXPECT_TRUE(error.contains("***")) << error.toStdString();
    }
    EXPECT_EQ(CDbLocation::Masked("postgresql://anna:x@h/db"), "postgresql://anna:***@h/db");
    EXPECT_EQ(CDbLocation::Masked("postgresql://anna@h:5432/db"), "postgresql://anna@h:5432/db");
    EXPECT_EQ(CDbLocation::Masked("Kelvo.mde"), "Kelvo.mde");
}
