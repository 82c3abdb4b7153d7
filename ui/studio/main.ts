import { createApp } from 'vue'
import '../shared/tokens.css'
import '../shared/windowPage.css'
import './studio.css'
import Studio from './Studio.vue'
import { installErrorReporter } from '../shared/errorReporter'

const app = createApp(Studio)
installErrorReporter(app, 'studio')
app.mount('#app')
