package android.content;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public interface SharedPreferences {
    long getLong(String key, long defValue);
    Editor edit();

    interface Editor {
        Editor putLong(String key, long value);
        void apply();
    }
}
