package android.provider;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public final class Settings {
    public static final class Secure {
        public static final String ANDROID_ID = "android_id";
        public static String getString(android.content.ContentResolver resolver, String name) { throw new RuntimeException("stub"); }
    }
}
